# Writes the table of X11's messages from xcb-proto's XML descriptions: each
# request's name and opcode, its length and its reply's where they are
# fixed, the reply's fields up to the first one whose place varies, and the
# events' and errors' names and numbers.
#   cmake -DXML_DIR=DIR "-DPROTOCOLS=xproto;glx;..." -DOUTPUT=FILE -P generate_x11_protocol.cmake
# The types a protocol imports are read from the protocols it names.
cmake_minimum_required(VERSION 3.20)

# The sizes of xcb-proto's base types; each protocol's own are global
# properties, size:<protocol>:<type>, empty where the size varies.
foreach(type IN ITEMS CARD8 INT8 BYTE BOOL char void)
    set(base_size_${type} 1)
endforeach()
foreach(type IN ITEMS CARD16 INT16)
    set(base_size_${type} 2)
endforeach()
foreach(type IN ITEMS CARD32 INT32 float)
    set(base_size_${type} 4)
endforeach()
foreach(type IN ITEMS CARD64 INT64 double)
    set(base_size_${type} 8)
endforeach()

# The value of attribute NAME in TAG, or empty.
function(attribute tag name out)
    set(value "")
    if(tag MATCHES " ${name}=\"([^\"]*)\"")
        set(value "${CMAKE_MATCH_1}")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The size of TYPE as PROTOCOL names it ("CARD32", "WINDOW", "xproto:POINT"),
# looked up in the protocol, then in those it imports; empty where it
# varies or is not known.
function(type_size protocol type out)
    set(size "")
    if(type MATCHES "^([a-z_0-9]+):(.*)$")
        set(protocols ${CMAKE_MATCH_1})
        set(type "${CMAKE_MATCH_2}")
    else()
        get_property(imports GLOBAL PROPERTY imports:${protocol})
        set(protocols ${protocol} ${imports})
    endif()
    if(DEFINED base_size_${type})
        set(size ${base_size_${type}})
    else()
        foreach(p IN LISTS protocols)
            get_property(known GLOBAL PROPERTY size:${p}:${type} SET)
            if(known)
                get_property(size GLOBAL PROPERTY size:${p}:${type})
                break()
            endif()
        endforeach()
    endif()
    set(${out} "${size}" PARENT_SCOPE)
endfunction()

# The elements of BODY, a request's, reply's, struct's or union's content,
# laid out from offset FIRST; where FIRST and REST differ, the first element
# is in byte FIRST when it is one byte wide, the others from REST on (a
# reply's or core request's byte 1, then its header). Sets SIZE_OUT to the
# size where every element's is fixed (a union's: its largest member's),
# else empty, and FIELDS_OUT to "offset,width,name" of each field at a fixed
# place.
function(lay_out protocol body first rest union size_out fields_out)
    # The elements at the body's own level, each whole.
    set(list "<list[^>]*>([^<]|<[^/]|</[^l]|</l[^i])*</list>")
    set(exprfield "<exprfield[^>]*>([^<]|<[^/]|</[^e]|</e[^x])*</exprfield>")
    string(REGEX MATCHALL "<[a-z_]+[^>]*/>|${list}|${exprfield}|<switch[^>]*>.*</switch>|<[a-z_]+[^>]*>" elements
           "${body}")
    set(offset ${first})
    set(size 0)
    set(fields "")
    set(count 0)
    foreach(element IN LISTS elements)
        string(REGEX MATCH "^<([a-z_]+)" tag "${element}")
        set(tag ${CMAKE_MATCH_1})
        if(tag STREQUAL "required_start_align")
            continue()
        endif()
        set(width "")
        attribute("${element}" name name)
        if(tag STREQUAL "pad")
            attribute("${element}" bytes width)
            attribute("${element}" align align)
            if(NOT align STREQUAL "")
                math(EXPR width "(${align} - ${offset} % ${align}) % ${align}")
            endif()
            set(name "")
        elseif(tag MATCHES "^(field|exprfield)$")
            attribute("${element}" type type)
            type_size(${protocol} "${type}" width)
        elseif(tag STREQUAL "list" AND element MATCHES "^<list[^>]*>[ \t\r\n]*<value>([0-9]+)</value>[ \t\r\n]*</list>$")
            set(items ${CMAKE_MATCH_1})
            attribute("${element}" type type)
            type_size(${protocol} "${type}" each)
            if(NOT each STREQUAL "")
                math(EXPR width "${each} * ${items}")
            endif()
            set(name "")
        elseif(tag STREQUAL "fd")
            set(width 0)
        endif()
        if(width STREQUAL "")
            set(${size_out} "" PARENT_SCOPE)
            set(${fields_out} "${fields}" PARENT_SCOPE)
            return()
        endif()
        if(NOT first EQUAL rest)
            if(count EQUAL 0 AND NOT width EQUAL 1)
                set(offset ${rest})
            elseif(count EQUAL 1 AND offset LESS rest)
                set(offset ${rest})
            endif()
        endif()
        math(EXPR count "${count} + 1")
        if(NOT name STREQUAL "" AND width GREATER 0 AND width LESS_EQUAL 8)
            list(APPEND fields "${offset},${width},${name}")
        endif()
        if(union)
            if(width GREATER size)
                set(size ${width})
            endif()
        else()
            math(EXPR offset "${offset} + ${width}")
            set(size ${offset})
        endif()
    endforeach()
    if(NOT union AND size LESS rest)
        set(size ${rest})
    endif()
    # Requests and replies come in 4-byte units.
    if(rest GREATER 0)
        math(EXPR size "(${size} + 3) / 4 * 4")
    endif()
    set(${size_out} "${size}" PARENT_SCOPE)
    set(${fields_out} "${fields}" PARENT_SCOPE)
endfunction()

# Not the closing tag of a request, a struct or a union.
set(not_request_end "([^<]|<[^/]|</[^r]|</r[^e]|</re[^q])*")
set(not_struct_end "([^<]|<[^/]|</[^s]|</s[^t])*")
set(not_union_end "([^<]|<[^/]|</[^u])*")

# Reads PROTOCOL, after what it imports: its types' sizes, and, where
# WRITE, its messages appended to the requests, events and errors
# properties as C++ initialisers.
function(take_protocol protocol write)
    file(READ "${XML_DIR}/${protocol}.xml" xml)
    string(REGEX REPLACE "<!--([^-]|-[^-])*-->" "" xml "${xml}")
    string(REGEX REPLACE "<doc>([^<]|<[^/]|</[^d]|</d[^o])*</doc>" "" xml "${xml}")
    # What CMake's lists would split on or group by.
    string(REPLACE ";" " " xml "${xml}")
    string(REPLACE "[" " " xml "${xml}")
    string(REPLACE "]" " " xml "${xml}")
    string(REGEX MATCHALL "<import>[a-z_0-9]+</import>" imports "${xml}")
    list(TRANSFORM imports REPLACE "</?import>" "")
    set_property(GLOBAL PROPERTY imports:${protocol} ${imports})
    set_property(GLOBAL APPEND PROPERTY read_protocols ${protocol})
    foreach(import IN LISTS imports)
        get_property(read GLOBAL PROPERTY read_protocols)
        if(NOT import IN_LIST read)
            take_protocol(${import} FALSE)
        endif()
    endforeach()

    string(REGEX MATCHALL
           "<xcb [^>]*>|<(xidtype|xidunion|typedef) [^>]*>|<struct [^>]*>${not_struct_end}</struct>|<union [^>]*>${not_union_end}</union>|<eventstruct [^>]*>|<request [^>]*/>|<request [^>]*[^/]>${not_request_end}</request>|<(event|eventcopy|error|errorcopy) [^>]*number=[^>]*>"
           definitions "${xml}")
    set(extension "")
    set(first_request_field 4)
    foreach(definition IN LISTS definitions)
        string(REGEX MATCH "^<([a-z]+)" tag "${definition}")
        set(tag ${CMAKE_MATCH_1})
        attribute("${definition}" name name)
        set(type_size "")
        if(tag STREQUAL "xcb")
            attribute("${definition}" extension-xname extension)
            # A core request's first byte-wide field is in byte 1.
            if(extension STREQUAL "")
                set(first_request_field 1)
            endif()
            continue()
        elseif(tag MATCHES "^(xidtype|xidunion)$")
            set(type_size 4)
        elseif(tag STREQUAL "typedef")
            attribute("${definition}" oldname old)
            attribute("${definition}" newname name)
            type_size(${protocol} "${old}" type_size)
        elseif(tag STREQUAL "eventstruct")
            set(type_size 32)
        elseif(tag MATCHES "^(struct|union)$")
            string(REGEX REPLACE "^<[^>]*>(.*)</[a-z]+>$" "\\1" body "${definition}")
            set(union FALSE)
            if(tag STREQUAL "union")
                set(union TRUE)
            endif()
            lay_out(${protocol} "${body}" 0 0 ${union} type_size ignored)
        elseif(write AND tag STREQUAL "request")
            attribute("${definition}" opcode opcode)
            string(REGEX REPLACE "^<[^>]*>" "" body "${definition}")
            set(reply false)
            set(reply_size 0)
            set(reply_fields "")
            if(body MATCHES "<reply>(.*)</reply>")
                set(reply true)
                lay_out(${protocol} "${CMAKE_MATCH_1}" 1 8 FALSE reply_size reply_fields)
                if(NOT reply_size STREQUAL "" AND reply_size LESS 32)
                    set(reply_size 32)
                endif()
                string(REGEX REPLACE "<reply>.*</reply>" "" body "${body}")
            endif()
            lay_out(${protocol} "${body}" ${first_request_field} 4 FALSE request_size ignored)
            set(fields "")
            foreach(field IN LISTS reply_fields)
                string(REGEX REPLACE "^([0-9]+),([0-9]+),(.*)$" "{\\1, \\2, \"\\3\"}" field "${field}")
                string(APPEND fields "${field}, ")
            endforeach()
            string(REGEX REPLACE ", $" "" fields "${fields}")
            if(request_size STREQUAL "")
                set(request_size 0)
            endif()
            if(reply_size STREQUAL "")
                set(reply_size 0)
            endif()
            set_property(GLOBAL APPEND_STRING PROPERTY requests
                         "    {\"${extension}\", ${opcode}, \"${name}\", ${request_size}, ${reply}, ${reply_size}, {${fields}}},\n")
            continue()
        elseif(write AND tag MATCHES "^(event|eventcopy)$")
            attribute("${definition}" number number)
            attribute("${definition}" xge generic)
            if(tag STREQUAL "eventcopy")
                attribute("${definition}" ref ref)
                set(generic "${generic_${ref}}")
            endif()
            set(generic_${name} "${generic}")
            # The core's own GenericEvent is a code of its own, not a type within one.
            if(NOT generic OR extension STREQUAL "")
                set(generic false)
            endif()
            set_property(GLOBAL APPEND_STRING PROPERTY events
                         "    {\"${extension}\", ${number}, \"${name}\", ${generic}},\n")
            continue()
        elseif(write AND tag MATCHES "^(error|errorcopy)$")
            attribute("${definition}" number number)
            # GLX's "Generic" error, numbered -1, is the others' template alone.
            if(NOT number MATCHES "^-")
                set_property(GLOBAL APPEND_STRING PROPERTY errors
                             "    {\"${extension}\", ${number}, \"${name}\", false},\n")
            endif()
            continue()
        else()
            continue()
        endif()
        set_property(GLOBAL PROPERTY size:${protocol}:${name} "${type_size}")
    endforeach()
endfunction()

foreach(protocol IN LISTS PROTOCOLS)
    take_protocol(${protocol} TRUE)
endforeach()
get_property(requests GLOBAL PROPERTY requests)
get_property(events GLOBAL PROPERTY events)
get_property(errors GLOBAL PROPERTY errors)

file(WRITE "${OUTPUT}.new" "// Made by generate_x11_protocol.cmake from xcb-proto's ${PROTOCOLS}.
#include \"x11_protocol.h\"

const std::vector<X11Request>& x11_requests()
{
    static const std::vector<X11Request> requests = {
${requests}    };
    return requests;
}

const std::vector<X11Code>& x11_events()
{
    static const std::vector<X11Code> events = {
${events}    };
    return events;
}

const std::vector<X11Code>& x11_errors()
{
    static const std::vector<X11Code> errors = {
${errors}    };
    return errors;
}
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
