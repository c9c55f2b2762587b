# Installs the build into a fresh prefix, then configures, builds and runs the host project
# of host/ against it. Arguments: BUILD_DIR, HOST_SOURCE_DIR, WORK_DIR, CXX_COMPILER,
# SANITIZE_FLAGS.

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "failed: ${ARGN}\n${output}")
    endif()
    set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

set(flags)
if(SANITIZE_FLAGS)
    list(APPEND flags "-DCMAKE_CXX_FLAGS=${SANITIZE_FLAGS}"
        "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE_FLAGS}")
endif()
run(${CMAKE_COMMAND} -S "${HOST_SOURCE_DIR}" -B "${WORK_DIR}/build"
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} ${flags})
run(${CMAKE_COMMAND} --build "${WORK_DIR}/build")
run("${WORK_DIR}/build/host")
message(STATUS "${output}")
if(NOT output MATCHES "host device: printer 4\nlibraries: PluginInterface, Preview\n")
    message(FATAL_ERROR "unexpected output of the host:\n${output}")
endif()
