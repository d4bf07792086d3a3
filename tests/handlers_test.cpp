// The viewer's handlers called directly, in a real GL context: the cases a
// window manager cannot produce (a zero width or height) and the state each
// handler must leave behind.
//
// The context is a hidden GLUT window on this process's own Xvfb. Expected
// projections come from the published gluPerspective formula.

// Before any X header: Xlib's None and Bool macros break gtest.
#include <gtest/gtest.h>

#include "handlers.h"
#include "xvfb.h"

#include <GL/freeglut.h>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

using Matrix = std::array<double, 16>; // column-major, as GL returns it

Matrix identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix perspective(double fovy_degrees, double aspect, double z_near, double z_far)
{
    const double f = 1.0 / std::tan(fovy_degrees * std::acos(-1.0) / 360.0);
    Matrix m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (z_far + z_near) / (z_near - z_far);
    m[11] = -1.0;
    m[14] = 2.0 * z_far * z_near / (z_near - z_far);
    return m;
}

Matrix current(GLenum which)
{
    Matrix m{};
    glGetDoublev(which, m.data());
    return m;
}

// GL keeps matrices in single precision.
void expect_matrix_near(const Matrix& actual, const Matrix& expected)
{
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-6 * std::fmax(1.0, std::fabs(expected[i]))) << "element " << i;
    }
}

GLint matrix_mode()
{
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    return mode;
}

class Handlers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = start_xvfb(640, 480);
        setenv("DISPLAY", server.display.c_str(), 1);
        int argc = 1;
        char name[] = "handlers_test";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        glutCreateWindow("handlers test");
        glutHideWindow();
    }

    static void TearDownTestSuite()
    {
        glutExit();
        server.process.end();
    }

    void SetUp() override { ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "left by an earlier test"; }

    static XServer server;
};

XServer Handlers::server;

struct ReshapeCase {
    int width = 0;
    int height = 0;
    std::array<GLint, 4> viewport{};
    double aspect = 0; // 0: GLU leaves the identity in place
};

class Reshape : public Handlers, public ::testing::WithParamInterface<ReshapeCase> {};

TEST_P(Reshape, SetsViewportAndProjectionAndLeavesProjectionSelected)
{
    const ReshapeCase c = GetParam();
    glMatrixMode(GL_MODELVIEW);
    reshape(c.width, c.height);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, c.viewport);
    EXPECT_EQ(matrix_mode(), GL_PROJECTION);
    expect_matrix_near(current(GL_PROJECTION_MATRIX),
                       c.aspect == 0.0 ? identity() : perspective(45.0, c.aspect, 0.1, 100.0));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Reshape,
                         ::testing::Values(ReshapeCase{640, 480, {0, 0, 640, 480}, 640.0 / 480.0},
                                           ReshapeCase{640, 0, {0, 0, 640, 1}, 640.0}, // height 0 counts as 1
                                           ReshapeCase{0, 480, {0, 0, 0, 480}, 0.0},   // aspect 0: identity
                                           ReshapeCase{0, 0, {0, 0, 0, 1}, 0.0}, ReshapeCase{1, 1, {0, 0, 1, 1}, 1.0}),
                         [](const ::testing::TestParamInfo<ReshapeCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(Handlers, RepeatedReshapesNeverAccumulate)
{
    reshape(640, 480);
    reshape(320, 320);
    reshape(320, 320);
    reshape(320, 320);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    expect_matrix_near(current(GL_PROJECTION_MATRIX), perspective(45.0, 1.0, 0.1, 100.0));

    // A zero width after a real size drops back to the identity, not the old projection.
    reshape(0, 320);
    expect_matrix_near(current(GL_PROJECTION_MATRIX), identity());
}

class Display : public Handlers, public ::testing::WithParamInterface<GLenum> {};

TEST_P(Display, LeavesModelViewSelectedAtIdentityWhateverModeItFound)
{
    reshape(640, 480);
    const Matrix projection = current(GL_PROJECTION_MATRIX);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1.0F, 2.0F, 3.0F);
    glRotatef(30.0F, 0.0F, 0.0F, 1.0F);
    glMatrixMode(GetParam());

    display();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(matrix_mode(), GL_MODELVIEW);
    expect_matrix_near(current(GL_MODELVIEW_MATRIX), identity());
    expect_matrix_near(current(GL_PROJECTION_MATRIX), projection); // display leaves the projection alone
}

INSTANTIATE_TEST_SUITE_P(MatrixModes, Display, ::testing::Values(GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE),
                         [](const ::testing::TestParamInfo<GLenum>& info) {
                             return info.param == GL_MODELVIEW    ? "modelview"
                                    : info.param == GL_PROJECTION ? "projection"
                                                                  : "texture";
                         });

} // namespace
