// Gives every test program a private home before anything reads a folder, and keeps GL
// drivers out of its windows. The folder table of the core library is built once per process
// from HOME and the XDG variables, so they must be set before main(). Child processes
// started by a test inherit the environment (VELKARON_TEST_ENVIRONMENT marks it) and keep
// whatever the test gave them.
//
// A test whose CTest labels name a real server (VELKARON_TEST_SERVERS, set from the labels)
// stops at once with one line when that server's variable is missing, rather than skipping
// its cases or failing later with the client library's own message. Child processes are not
// checked: a test may start them without the server on purpose.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

struct Server
{
    const char *label;
    const char *variable;
};

constexpr Server servers[] = {
    {"postgres", "PGHOST"},
    {"pulse", "PULSE_SERVER"},
    {"display", "DISPLAY"},
};

// No test draws with OpenGL: widgets paint in software, Qt Quick takes its software renderer
// and the browser engine runs without GPU. With DISPLAY set (the tests' Xvfb), though, the
// offscreen platform would open the display for GLX and the xcb platform its GL integration,
// bringing the machine's GL driver into the process; such a driver may keep memory past its
// unloading, which the leak checker then blames on the test, on some processors only. A test
// that needs GL sets these variables empty in its ENVIRONMENT.
void keepGlDriversOut()
{
    setenv("QT_QPA_OFFSCREEN_NO_GLX", "1", 0);
    setenv("QT_XCB_GL_INTEGRATION", "none", 0);
}

void requireServers()
{
    const char *wanted = std::getenv("VELKARON_TEST_SERVERS");
    if (!wanted)
        return;
    const std::string labels = std::string(",") + wanted + ",";
    for (const Server &server : servers) {
        if (labels.find(std::string(",") + server.label + ",") == std::string::npos)
            continue;
        const char *value = std::getenv(server.variable);
        if (value && *value)
            continue;
        std::fprintf(stderr,
            "%s needs the %s server (%s is not set): run it through scripts/with-services.sh, "
            "e.g. scripts/with-services.sh ctest --test-dir build/asan -R %s\n",
            program_invocation_short_name, server.label, server.variable,
            program_invocation_short_name);
        std::exit(1);
    }
}

class TestEnvironment
{
public:
    TestEnvironment()
    {
        keepGlDriversOut();
        if (std::getenv("VELKARON_TEST_ENVIRONMENT"))
            return;
        requireServers();

        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velkaron-test-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("velkaron test environment: mkdtemp");
            std::abort();
        }
        m_root = pattern;

        const std::string home = m_root + "/home";
        const std::string runtime = m_root + "/runtime";
        for (const std::string &dir :
            {home, home + "/.config", home + "/.local/share", home + "/.cache", runtime}) {
            std::filesystem::create_directories(dir);
        }
        ::chmod(runtime.c_str(), 0700);

        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The folder table's plugin and scripts folders stay inside the test's folder too:
        // without a prefix and a scripts package they would be created at the root.
        const std::string packages = m_root + "/ros";
        std::filesystem::create_directories(packages + "/velkaron_scripts");
        std::ofstream(packages + "/velkaron_scripts/package.xml")
            << "<package format=\"2\"><name>velkaron_scripts</name><version>1.0.0</version>"
               "<description>scripts</description><maintainer email=\"a@b.c\">a</maintainer>"
               "<license>MIT</license></package>\n";
        setenv("ROS_PACKAGE_PATH", packages.c_str(), 1);
        setenv("ROS_HOME", (m_root + "/ros-home").c_str(), 1);
        setenv("CMAKE_PREFIX_PATH", (m_root + "/prefix").c_str(), 1);
        setenv("VELKARON_TEST_ENVIRONMENT", m_root.c_str(), 1);
    }

    ~TestEnvironment()
    {
        if (m_root.empty() || std::getenv("VELKARON_KEEP_TEST_HOME"))
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::string m_root;
};

TestEnvironment environment;

} // namespace
