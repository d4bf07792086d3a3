#include "x11_names.h"

#include <array>
#include <map>
#include <utility>

namespace {

// Index i is opcode i + 1 (1 to 119).
constexpr std::array<const char*, 119> core_requests = {"CreateWindow",
                                                        "ChangeWindowAttributes",
                                                        "GetWindowAttributes",
                                                        "DestroyWindow",
                                                        "DestroySubwindows",
                                                        "ChangeSaveSet",
                                                        "ReparentWindow",
                                                        "MapWindow",
                                                        "MapSubwindows",
                                                        "UnmapWindow",
                                                        "UnmapSubwindows",
                                                        "ConfigureWindow",
                                                        "CirculateWindow",
                                                        "GetGeometry",
                                                        "QueryTree",
                                                        "InternAtom",
                                                        "GetAtomName",
                                                        "ChangeProperty",
                                                        "DeleteProperty",
                                                        "GetProperty",
                                                        "ListProperties",
                                                        "SetSelectionOwner",
                                                        "GetSelectionOwner",
                                                        "ConvertSelection",
                                                        "SendEvent",
                                                        "GrabPointer",
                                                        "UngrabPointer",
                                                        "GrabButton",
                                                        "UngrabButton",
                                                        "ChangeActivePointerGrab",
                                                        "GrabKeyboard",
                                                        "UngrabKeyboard",
                                                        "GrabKey",
                                                        "UngrabKey",
                                                        "AllowEvents",
                                                        "GrabServer",
                                                        "UngrabServer",
                                                        "QueryPointer",
                                                        "GetMotionEvents",
                                                        "TranslateCoordinates",
                                                        "WarpPointer",
                                                        "SetInputFocus",
                                                        "GetInputFocus",
                                                        "QueryKeymap",
                                                        "OpenFont",
                                                        "CloseFont",
                                                        "QueryFont",
                                                        "QueryTextExtents",
                                                        "ListFonts",
                                                        "ListFontsWithInfo",
                                                        "SetFontPath",
                                                        "GetFontPath",
                                                        "CreatePixmap",
                                                        "FreePixmap",
                                                        "CreateGC",
                                                        "ChangeGC",
                                                        "CopyGC",
                                                        "SetDashes",
                                                        "SetClipRectangles",
                                                        "FreeGC",
                                                        "ClearArea",
                                                        "CopyArea",
                                                        "CopyPlane",
                                                        "PolyPoint",
                                                        "PolyLine",
                                                        "PolySegment",
                                                        "PolyRectangle",
                                                        "PolyArc",
                                                        "FillPoly",
                                                        "PolyFillRectangle",
                                                        "PolyFillArc",
                                                        "PutImage",
                                                        "GetImage",
                                                        "PolyText8",
                                                        "PolyText16",
                                                        "ImageText8",
                                                        "ImageText16",
                                                        "CreateColormap",
                                                        "FreeColormap",
                                                        "CopyColormapAndFree",
                                                        "InstallColormap",
                                                        "UninstallColormap",
                                                        "ListInstalledColormaps",
                                                        "AllocColor",
                                                        "AllocNamedColor",
                                                        "AllocColorCells",
                                                        "AllocColorPlanes",
                                                        "FreeColors",
                                                        "StoreColors",
                                                        "StoreNamedColor",
                                                        "QueryColors",
                                                        "LookupColor",
                                                        "CreateCursor",
                                                        "CreateGlyphCursor",
                                                        "FreeCursor",
                                                        "RecolorCursor",
                                                        "QueryBestSize",
                                                        "QueryExtension",
                                                        "ListExtensions",
                                                        "ChangeKeyboardMapping",
                                                        "GetKeyboardMapping",
                                                        "ChangeKeyboardControl",
                                                        "GetKeyboardControl",
                                                        "Bell",
                                                        "ChangePointerControl",
                                                        "GetPointerControl",
                                                        "SetScreenSaver",
                                                        "GetScreenSaver",
                                                        "ChangeHosts",
                                                        "ListHosts",
                                                        "SetAccessControl",
                                                        "SetCloseDownMode",
                                                        "KillClient",
                                                        "RotateProperties",
                                                        "ForceScreenSaver",
                                                        "SetPointerMapping",
                                                        "GetPointerMapping",
                                                        "SetModifierMapping",
                                                        "GetModifierMapping"};

// Index i is code i + 2 (2 to 35).
constexpr std::array<const char*, 34> core_events = {
    "KeyPress",        "KeyRelease",       "ButtonPress",     "ButtonRelease",    "MotionNotify",     "EnterNotify",
    "LeaveNotify",     "FocusIn",          "FocusOut",        "KeymapNotify",     "Expose",           "GraphicsExpose",
    "NoExpose",        "VisibilityNotify", "CreateNotify",    "DestroyNotify",    "UnmapNotify",      "MapNotify",
    "MapRequest",      "ReparentNotify",   "ConfigureNotify", "ConfigureRequest", "GravityNotify",    "ResizeRequest",
    "CirculateNotify", "CirculateRequest", "PropertyNotify",  "SelectionClear",   "SelectionRequest", "SelectionNotify",
    "ColormapNotify",  "ClientMessage",    "MappingNotify",   "GenericEvent"};

// Index i is code i + 1 (1 to 17).
constexpr std::array<const char*, 17> core_errors = {
    "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",          "BadCursor",
    "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",         "BadColor",
    "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};

// The requests of the extensions that GLUT, Xlib and Mesa use as the
// programs start.
const std::map<std::pair<std::string, int>, std::string>& extension_requests()
{
    static const std::map<std::pair<std::string, int>, std::string> names = {
        {{"GLX", 1}, "Render"},
        {{"GLX", 3}, "CreateContext"},
        {{"GLX", 4}, "DestroyContext"},
        {{"GLX", 5}, "MakeCurrent"},
        {{"GLX", 6}, "IsDirect"},
        {{"GLX", 7}, "QueryVersion"},
        {{"GLX", 11}, "SwapBuffers"},
        {{"GLX", 14}, "GetVisualConfigs"},
        {{"GLX", 16}, "VendorPrivate"},
        {{"GLX", 17}, "VendorPrivateWithReply"},
        {{"GLX", 18}, "QueryExtensionsString"},
        {{"GLX", 19}, "QueryServerString"},
        {{"GLX", 20}, "ClientInfo"},
        {{"GLX", 21}, "GetFBConfigs"},
        {{"GLX", 24}, "CreateNewContext"},
        {{"GLX", 25}, "QueryContext"},
        {{"GLX", 26}, "MakeContextCurrent"},
        {{"GLX", 29}, "GetDrawableAttributes"},
        {{"GLX", 31}, "CreateWindow"},
        {{"GLX", 32}, "DeleteWindow"},
        {{"GLX", 33}, "SetClientInfoARB"},
        {{"GLX", 34}, "CreateContextAttribsARB"},
        {{"GLX", 35}, "SetClientInfo2ARB"},
        {{"XInputExtension", 1}, "GetExtensionVersion"},
        {{"XInputExtension", 2}, "ListInputDevices"},
        {{"XInputExtension", 3}, "OpenDevice"},
        {{"XInputExtension", 46}, "XISelectEvents"},
        {{"XInputExtension", 47}, "XIQueryVersion"},
        {{"XInputExtension", 48}, "XIQueryDevice"},
        {{"MIT-SHM", 0}, "QueryVersion"},
        {{"MIT-SHM", 1}, "Attach"},
        {{"MIT-SHM", 2}, "Detach"},
        {{"MIT-SHM", 3}, "PutImage"},
        {{"MIT-SHM", 6}, "AttachFd"},
        {{"BIG-REQUESTS", 0}, "Enable"},
        {{"XFIXES", 0}, "QueryVersion"},
        {{"RANDR", 0}, "QueryVersion"},
        {{"XKEYBOARD", 0}, "UseExtension"},
        {{"DRI3", 0}, "QueryVersion"},
        {{"Present", 0}, "QueryVersion"},
        {{"XFree86-VidModeExtension", 0}, "QueryVersion"},
    };
    return names;
}

} // namespace

std::string core_request_name(int opcode)
{
    if (opcode >= 1 && opcode <= static_cast<int>(core_requests.size())) {
        return core_requests.at(static_cast<std::size_t>(opcode - 1));
    }
    return opcode == 127 ? "NoOperation" : "request " + std::to_string(opcode);
}

std::string extension_request_name(const std::string& extension, int minor)
{
    const auto found = extension_requests().find({extension, minor});
    return extension + "." + (found != extension_requests().end() ? found->second : std::to_string(minor));
}

std::string core_event_name(int code)
{
    if (code >= 2 && code < 2 + static_cast<int>(core_events.size())) {
        return core_events.at(static_cast<std::size_t>(code - 2));
    }
    return "event " + std::to_string(code);
}

std::string core_error_name(int code)
{
    if (code >= 1 && code <= static_cast<int>(core_errors.size())) {
        return core_errors.at(static_cast<std::size_t>(code - 1));
    }
    return "error " + std::to_string(code);
}
