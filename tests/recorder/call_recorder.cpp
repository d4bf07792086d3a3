// A call recorder, preloaded (LD_PRELOAD) into the real built programs.
//
// It defines each GLUT, GL and GLU function the programs import, plus the
// ones they must never call, writes one line per call the program itself
// makes to the file named by HALVORINDE_CALL_RECORD, and forwards the call
// to the real library. A call is the program's when it returns into the
// program's own code (or into one of the handler wrappers here, which the
// program's handlers may tail-call from); calls the libraries make among
// themselves pass through unrecorded. Registered handlers are wrapped so
// that every call of one is framed by "begin ..." and "end ..." lines.
//
// An interposer is process-wide by nature: its state lives in file-scope
// variables, as nothing can be handed to it.

#include <GL/freeglut.h>

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <string>
#include <unistd.h>

namespace {

// Stays -1 when HALVORINDE_CALL_RECORD is unset or empty or the open fails; write_line then drops
// every line, while the calls are still forwarded.
int record_fd = -1;
// The handler last registered, one per process and not per window. The wrappers call these two
// pointers without a null check, so a wrapper may be handed to GLUT only after its pointer holds a
// real handler.
void (*program_display)() = nullptr;
void (*program_reshape)(int, int) = nullptr;

// Runs as the library is loaded, before the program's main, so that even glutInit finds the file
// open. Each run empties an earlier record, and O_CLOEXEC keeps the descriptor out of programs
// that this one executes.
__attribute__((constructor)) void open_record()
{
    const char* path = std::getenv("HALVORINDE_CALL_RECORD");
    if (path != nullptr && *path != '\0') {
        record_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    }
}

// One unbuffered write per line, so nothing is lost however the process ends.
void write_line(const std::string& line)
{
    if (record_fd < 0) {
        return;
    }
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text: if 8 of 20 bytes go out, the next round starts
        // at byte 8 with 12 left. An interrupted write is tried again; any other failure drops the
        // rest of the line and lets the program go on.
        const ssize_t n = write(record_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// The attribute makes the compiler check the arguments from the second on against the format
// string. It stands on a declaration of its own because GCC does not take it in this place on a
// definition.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    // Longer results are cut at 511 characters. The callers here format only numbers, which stay
    // far below that; text of unknown length is joined through std::string instead.
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

// A null pointer gives NULL without quotes, so it differs from the string "NULL". Control
// characters are escaped, which keeps each call on one line: a, a quote and a newline become
// "a\"\x0a".
std::string quoted(const char* s)
{
    if (s == nullptr) {
        return "NULL";
    }
    std::string out = "\"";
    // Read as unsigned: where char is signed, byte 0xe9 would be sign-extended and print as
    // \xffffffe9.
    for (const auto* p = reinterpret_cast<const unsigned char*>(s); *p != 0; ++p) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += static_cast<char>(*p);
        } else if (*p < 0x20 || *p >= 0x7f) {
            out += format("\\x%02x", *p);
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out + "\"";
}

std::string float_arg(float v)
{
    // Nine significant digits are enough to read the same float back: 0.5 prints as 0.5, but 0.1f
    // as 0.100000001.
    return format("%.9g", static_cast<double>(v));
}
std::string double_arg(double v)
{
    // A double needs 17 digits for the same: 0.1 prints as 0.10000000000000001.
    return format("%.17g", v);
}

std::string enum_arg(GLenum value)
{
    switch (value) {
    case GL_MODELVIEW:
        return "GL_MODELVIEW";
    case GL_PROJECTION:
        return "GL_PROJECTION";
    case GL_TEXTURE:
        return "GL_TEXTURE";
    case GL_TRIANGLES:
        return "GL_TRIANGLES";
    case GL_DEPTH_TEST:
        return "GL_DEPTH_TEST";
    case GL_SMOOTH:
        return "GL_SMOOTH";
    case GL_FLAT:
        return "GL_FLAT";
    case GL_PERSPECTIVE_CORRECTION_HINT:
        return "GL_PERSPECTIVE_CORRECTION_HINT";
    case GL_NICEST:
        return "GL_NICEST";
    case GL_FASTEST:
        return "GL_FASTEST";
    case GL_DONT_CARE:
        return "GL_DONT_CARE";
    default:
        // A value without a name above stays readable as a number: GL_BLEND comes out as 0x0be2.
        return format("0x%04x", value);
    }
}

std::string clear_bits(GLbitfield mask)
{
    std::string out;
    const struct {
        GLbitfield bit = 0;
        const char* name = nullptr;
    } bits[] = {{GL_COLOR_BUFFER_BIT, "GL_COLOR_BUFFER_BIT"},
                {GL_DEPTH_BUFFER_BIT, "GL_DEPTH_BUFFER_BIT"},
                {GL_STENCIL_BUFFER_BIT, "GL_STENCIL_BUFFER_BIT"},
                {GL_ACCUM_BUFFER_BIT, "GL_ACCUM_BUFFER_BIT"}};
    // Names come out in the table's order. Each bit named is taken out of mask, so what remains
    // after the loop is the unknown part.
    for (const auto& b : bits) {
        if ((mask & b.bit) != 0) {
            out += (out.empty() ? "" : "|") + std::string(b.name);
            mask &= ~b.bit;
        }
    }
    // Mask 0x4101 gives GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT|0x1, and an empty mask gives 0x0
    // rather than no text at all.
    if (mask != 0 || out.empty()) {
        out += (out.empty() ? "" : "|") + format("0x%x", mask);
    }
    return out;
}

// Which loaded object holds an address: its place in dl_iterate_phdr's
// order (0 is the program itself) and its load address.
struct Search {
    std::uintptr_t address;
    int index;
    // -1 until an object is found. Test this and not base, which is also 0 for a program linked to
    // a fixed address.
    int found_index;
    std::uintptr_t base;
};

// Called by dl_iterate_phdr for one object after another; returning 1 ends the walk, returning 0
// moves on to the next object.
int find_object(dl_phdr_info* info, std::size_t /*size*/, void* data)
{
    auto* search = static_cast<Search*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        // Segment addresses are relative to the load address, and the end is exclusive: load
        // address 0x10000, p_vaddr 0x1000 and p_memsz 0x500 cover 0x11000 to 0x114ff.
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        if (ph.p_type == PT_LOAD && search->address >= start && search->address < start + ph.p_memsz) {
            search->found_index = search->index;
            search->base = info->dlpi_addr;
            return 1;
        }
    }
    ++search->index;
    return 0;
}

Search locate(const void* address)
{
    Search search{reinterpret_cast<std::uintptr_t>(address), 0, -1, 0};
    dl_iterate_phdr(find_object, &search);
    return search;
}

bool is_program_call(const void* return_address)
{
    const Search caller = locate(return_address);
    if (caller.found_index == 0) {
        return true;
    }
    // The recorder's own place in the load order is not fixed, so it is recognised by sharing a
    // load address with write_line. If the program's display handler ends by jumping to
    // glutSwapBuffers, the return address lies in display_wrapper and this line accepts it. The
    // index test keeps out an address found in no object.
    return caller.found_index > 0 && caller.base == locate(reinterpret_cast<const void*>(&write_line)).base;
}

void* next_symbol(const char* name)
{
    // RTLD_NEXT searches only the objects after this library; a plain lookup could find the
    // recorder's own function, which would then call itself without end.
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "call recorder: no real %s\n", name);
        std::abort();
    }
    return symbol;
}

void display_wrapper()
{
    // Written without a caller check, since it is GLUT that calls the wrapper. A handler that ends
    // the process leaves a begin line with no end line.
    write_line("begin display()");
    program_display();
    write_line("end display");
}

void reshape_wrapper(int width, int height)
{
    write_line(format("begin reshape(%d, %d)", width, height));
    program_reshape(width, height);
    write_line("end reshape");
}

// Turns a function type into a pointer type that can stand before a parameter name: Ptr<void(int)>
// callback is void (*callback)(int).
template <typename F> using Ptr = F*;

} // namespace

// Records `line` if the caller is the program, then forwards to the real `name`.
#define RECORD(line)                                                                                                   \
    do {                                                                                                               \
        if (is_program_call(__builtin_return_address(0))) {                                                            \
            write_line(line);                                                                                          \
        }                                                                                                              \
    } while (false)
// The type comes from the header's declaration and the lookup string from the same name, so the
// two cannot drift apart. The symbol is looked up anew at each call.
#define REAL(name) (reinterpret_cast<decltype(&(name))>(next_symbol(#name)))

extern "C" {

// ---- GLUT: the window-opening sequence, handlers and the loop ----

void glutInit(int* argc, char** argv)
{
    std::string line = "glutInit(" + std::to_string(*argc) + ", [";
    for (int i = 0; i < *argc; ++i) {
        line += (i == 0 ? "" : ", ") + quoted(argv[i]);
    }
    // Recorded before forwarding, because the real glutInit removes the options it understands
    // from argc and argv. RECORD must expand in the interposed function itself: inside a helper,
    // the return address would point into the recorder.
    RECORD(line + "])");
    REAL(glutInit)(argc, argv);
}

void glutInitDisplayMode(unsigned int mode)
{
    // The flags are recorded as one decimal number: GLUT_DOUBLE | GLUT_DEPTH is 2 + 16, so 18.
    RECORD(format("glutInitDisplayMode(%u)", mode));
    REAL(glutInitDisplayMode)(mode);
}

void glutInitWindowPosition(int x, int y)
{
    RECORD(format("glutInitWindowPosition(%d, %d)", x, y));
    REAL(glutInitWindowPosition)(x, y);
}

void glutInitWindowSize(int width, int height)
{
    RECORD(format("glutInitWindowSize(%d, %d)", width, height));
    REAL(glutInitWindowSize)(width, height);
}

int glutCreateWindow(const char* title)
{
    RECORD("glutCreateWindow(" + quoted(title) + ")");
    return REAL(glutCreateWindow)(title);
}

void glutDisplayFunc(void (*callback)())
{
    RECORD("glutDisplayFunc(handler)");
    // Set before the wrapper is registered, so GLUT cannot call the wrapper without a handler
    // behind it. A null callback is passed on as null, though its line also reads "handler".
    program_display = callback;
    REAL(glutDisplayFunc)(callback != nullptr ? display_wrapper : nullptr);
}

void glutReshapeFunc(void (*callback)(int, int))
{
    RECORD("glutReshapeFunc(handler)");
    program_reshape = callback;
    REAL(glutReshapeFunc)(callback != nullptr ? reshape_wrapper : nullptr);
}

void glutMainLoop()
{
    // Must come before the forwarded call: freeglut's loop can end the process without returning
    // here.
    RECORD("glutMainLoop()");
    REAL(glutMainLoop)();
}

void glutSwapBuffers()
{
    RECORD("glutSwapBuffers()");
    REAL(glutSwapBuffers)();
}

// ---- GLUT calls the programs must never make: recorded by name, forwarded ----

#define FORBIDDEN_GLUT_HANDLER(name, ...)                                                                              \
    void name(Ptr<__VA_ARGS__> callback)                                                                               \
    {                                                                                                                  \
        RECORD(#name "(handler)");                                                                                     \
        REAL(name)(callback);                                                                                          \
    }
// These handlers reach GLUT unwrapped, so their calls get no begin and end lines; calls they make
// to the functions here are still recorded.
FORBIDDEN_GLUT_HANDLER(glutIdleFunc, void())
FORBIDDEN_GLUT_HANDLER(glutKeyboardFunc, void(unsigned char, int, int))
FORBIDDEN_GLUT_HANDLER(glutKeyboardUpFunc, void(unsigned char, int, int))
FORBIDDEN_GLUT_HANDLER(glutSpecialFunc, void(int, int, int))
FORBIDDEN_GLUT_HANDLER(glutSpecialUpFunc, void(int, int, int))
FORBIDDEN_GLUT_HANDLER(glutMouseFunc, void(int, int, int, int))
FORBIDDEN_GLUT_HANDLER(glutMotionFunc, void(int, int))
FORBIDDEN_GLUT_HANDLER(glutPassiveMotionFunc, void(int, int))
FORBIDDEN_GLUT_HANDLER(glutEntryFunc, void(int))
FORBIDDEN_GLUT_HANDLER(glutVisibilityFunc, void(int))
FORBIDDEN_GLUT_HANDLER(glutWindowStatusFunc, void(int))
FORBIDDEN_GLUT_HANDLER(glutCloseFunc, void())
FORBIDDEN_GLUT_HANDLER(glutWMCloseFunc, void())

int glutCreateMenu(void (*callback)(int))
{
    RECORD("glutCreateMenu(handler)");
    return REAL(glutCreateMenu)(callback);
}

void glutTimerFunc(unsigned int time, void (*callback)(int), int value)
{
    // The callback is written as a fixed word, since its address can change from run to run.
    RECORD(format("glutTimerFunc(%u, handler, %d)", time, value));
    REAL(glutTimerFunc)(time, callback, value);
}

void glutPostRedisplay()
{
    RECORD("glutPostRedisplay()");
    REAL(glutPostRedisplay)();
}

// ---- GL ----

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    RECORD("glClearColor(" + float_arg(r) + ", " + float_arg(g) + ", " + float_arg(b) + ", " + float_arg(a) + ")");
    REAL(glClearColor)(r, g, b, a);
}

void glClearDepth(GLclampd depth)
{
    RECORD("glClearDepth(" + double_arg(depth) + ")");
    REAL(glClearDepth)(depth);
}

void glEnable(GLenum cap)
{
    RECORD("glEnable(" + enum_arg(cap) + ")");
    REAL(glEnable)(cap);
}

void glDisable(GLenum cap)
{
    RECORD("glDisable(" + enum_arg(cap) + ")");
    REAL(glDisable)(cap);
}

void glShadeModel(GLenum mode)
{
    RECORD("glShadeModel(" + enum_arg(mode) + ")");
    REAL(glShadeModel)(mode);
}

void glHint(GLenum target, GLenum mode)
{
    RECORD("glHint(" + enum_arg(target) + ", " + enum_arg(mode) + ")");
    REAL(glHint)(target, mode);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    RECORD(format("glViewport(%d, %d, %d, %d)", x, y, width, height));
    REAL(glViewport)(x, y, width, height);
}

void glMatrixMode(GLenum mode)
{
    RECORD("glMatrixMode(" + enum_arg(mode) + ")");
    REAL(glMatrixMode)(mode);
}

void glLoadIdentity()
{
    RECORD("glLoadIdentity()");
    REAL(glLoadIdentity)();
}

void glClear(GLbitfield mask)
{
    RECORD("glClear(" + clear_bits(mask) + ")");
    REAL(glClear)(mask);
}

void glBegin(GLenum mode)
{
    RECORD("glBegin(" + enum_arg(mode) + ")");
    REAL(glBegin)(mode);
}

void glEnd()
{
    RECORD("glEnd()");
    REAL(glEnd)();
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    // May run between glBegin and glEnd, where few GL calls are allowed; recording makes no GL
    // call of its own, and must not start to.
    RECORD("glColor3f(" + float_arg(r) + ", " + float_arg(g) + ", " + float_arg(b) + ")");
    REAL(glColor3f)(r, g, b);
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    RECORD("glVertex3f(" + float_arg(x) + ", " + float_arg(y) + ", " + float_arg(z) + ")");
    REAL(glVertex3f)(x, y, z);
}

void glFlush()
{
    RECORD("glFlush()");
    REAL(glFlush)();
}

void glFinish()
{
    RECORD("glFinish()");
    REAL(glFinish)();
}

GLenum glGetError()
{
    RECORD("glGetError()");
    // Reading the error also clears it, so the real function is called once and its result handed
    // on. The record holds the call, not the result.
    return REAL(glGetError)();
}

// ---- GLU ----

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble z_near, GLdouble z_far)
{
    // Full precision shows how the aspect was computed: 640.0 / 480.0 is recorded as
    // 1.3333333333333333, an integer division as 1.
    RECORD("gluPerspective(" + double_arg(fovy) + ", " + double_arg(aspect) + ", " + double_arg(z_near) + ", " +
           double_arg(z_far) + ")");
    REAL(gluPerspective)(fovy, aspect, z_near, z_far);
}

} // extern "C"
