# velkaron_add_test(<name> SOURCES ... [LIBRARIES ...] [ENVIRONMENT VAR=value ...]
#                   [LABELS ...] [TIMEOUT seconds] [RUN_SERIAL])
#
# TIMEOUT (180 when not given) is the program's limit on a quiet machine, see below.
#
# Builds one QtTest program and registers it with CTest. Every test program gets a private,
# temporary HOME and XDG folders before main() runs (tests/support/testenvironment.cpp), so
# nothing reads or writes the real home, and keeps GL drivers out of its windows. Tests run
# headless with the offscreen platform, the C.UTF-8 locale and UTC unless their ENVIRONMENT
# says otherwise.
#
# Labels say which real servers a test needs; scripts/test.sh starts them all:
#   postgres  - PGHOST/PGPORT/PGUSER/PGPASSWORD of a throwaway cluster
#   pulse     - PULSE_SERVER of a private pulseaudio with null sinks s1, s2 and source src1
#   display   - DISPLAY of an Xvfb server
# A labelled test run without its server's variable (plain ctest) fails at once with one line
# that says to run it through scripts/with-services.sh.
# A TIMEOUT is what the program may take on a quiet machine; CTest is given it times
# VELKARON_TEST_TIMEOUT_SCALE, since a shared machine busy with other work runs the same
# program several times slower. The limit is there to end a hang, not to time the code.
set(VELKARON_TEST_TIMEOUT_SCALE 3 CACHE STRING "Factor from a test's quiet-machine time limit to its CTest time-out")

# velkaron_test_timeout(<variable> <seconds>): the CTest time-out of a quiet-machine limit.
function(velkaron_test_timeout variable seconds)
    math(EXPR scaled "${seconds} * ${VELKARON_TEST_TIMEOUT_SCALE}")
    set(${variable} ${scaled} PARENT_SCOPE)
endfunction()

function(velkaron_add_test name)
    cmake_parse_arguments(ARG "RUN_SERIAL" "TIMEOUT" "SOURCES;LIBRARIES;ENVIRONMENT;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt5::Test velkaron_testenvironment velkarontestsupport
        ${ARG_LIBRARIES})
    add_test(NAME ${name} COMMAND ${name})
    if(VELKARON_PRECOMPILED_HEADERS)
        velkaron_test_precompiled_headers(${name})
    endif()

    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 180)
    endif()
    velkaron_test_timeout(timeout ${ARG_TIMEOUT})
    set(environment
        QT_QPA_PLATFORM=offscreen
        LC_ALL=C.UTF-8
        LANG=C.UTF-8
        TZ=UTC
        QT_LOGGING_RULES=qt.qpa.*=false
        VELKARON_TEST_SOURCE_DIR=${PROJECT_SOURCE_DIR}
        VELKARON_TEST_BINARY_DIR=${PROJECT_BINARY_DIR}
        ${ARG_ENVIRONMENT})
    if(ARG_LABELS)
        list(JOIN ARG_LABELS "," servers)
        list(APPEND environment "VELKARON_TEST_SERVERS=${servers}")
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${timeout}
        ENVIRONMENT "${environment}")
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if(ARG_RUN_SERIAL)
        set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
endfunction()

# velkaron_test_precompiled_headers(<target>)
# Gives the target the Qt headers that test programs use, precompiled once per test folder
# (CMake reuses a precompiled header only within the folder that made it).
function(velkaron_test_precompiled_headers target)
    string(MD5 folder_key "${CMAKE_CURRENT_SOURCE_DIR}")
    string(SUBSTRING "${folder_key}" 0 8 folder_key)
    set(donor velkarontestpch_${folder_key})
    if(NOT TARGET ${donor})
        add_library(${donor} STATIC "${PROJECT_SOURCE_DIR}/tests/support/testpch.cpp")
        target_link_libraries(${donor} PRIVATE Qt5::Test Qt5::Widgets Qt5::Network)
        target_precompile_headers(${donor} PRIVATE <QtTest> <QtWidgets>)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()
