# Helpers that give every deliverable the same shape: a versioned shared library with an
# export header, public headers installed flat under include/<library>, and one exported
# CMake package ("Velkaron") through which a host program finds all of them.
#
# A header includes a header of its own library by bare name and another library's header by
# its folder-qualified name (<qtvelkaron/device.h>), as Qt and KDE Frameworks do: a host's own
# device.h earlier on its include path then cannot stand in for ours. Both include/<library>
# and include/ are exported, so hosts that include by bare name keep working. In the build
# tree, include/<library>/ holds forwarding headers for the qualified names.

include(GenerateExportHeader)
include(CMakePackageConfigHelpers)

set_property(GLOBAL PROPERTY VELKARON_LIBRARIES "")

# velkaron_add_library(<target> EXPORT_MACRO <MACRO> EXPORT_HEADER <file.h>
#                      [PRECOMPILE <header> ...])
# Creates the shared library lib<target>.so.<version>. With VELKARON_PRECOMPILED_HEADERS the
# Qt headers named by PRECOMPILE (default: <QtWidgets>) are precompiled for its sources.
function(velkaron_add_library target)
    cmake_parse_arguments(ARG "" "EXPORT_MACRO;EXPORT_HEADER" "PRECOMPILE" ${ARGN})
    add_library(${target} SHARED)
    if(NOT ARG_PRECOMPILE)
        set(ARG_PRECOMPILE <QtWidgets>)
    endif()
    velkaron_precompile(${target} ${ARG_PRECOMPILE})
    add_library(Velkaron::${target} ALIAS ${target})
    set_target_properties(${target} PROPERTIES
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR}
        EXPORT_NAME ${target})

    set(include_root "${CMAKE_CURRENT_BINARY_DIR}/include")
    set(include_dir "${include_root}/${target}")
    generate_export_header(${target}
        EXPORT_MACRO_NAME ${ARG_EXPORT_MACRO}
        EXPORT_FILE_NAME "${include_dir}/${ARG_EXPORT_HEADER}")
    target_include_directories(${target} PUBLIC
        "$<BUILD_INTERFACE:${include_dir}>"
        "$<BUILD_INTERFACE:${include_root}>"
        "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${target}>"
        "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")

    install(TARGETS ${target} EXPORT VelkaronTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES "${include_dir}/${ARG_EXPORT_HEADER}"
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${target})
    set_property(GLOBAL APPEND PROPERTY VELKARON_LIBRARIES ${target})
endfunction()

# velkaron_add_sources(<target> [SOURCES ...] [PUBLIC_HEADERS ...] [PRIVATE_HEADERS ...])
# Adds one folder of a library: its sources, its headers on the include path (code includes
# headers by file name), and its public headers to the installed ones. A library includes the
# CMakeLists.txt of each of its folders with velkaron_add_areas(); paths are relative to it.
function(velkaron_add_sources target)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_HEADERS;PRIVATE_HEADERS" ${ARGN})
    set(folder "${CMAKE_CURRENT_LIST_DIR}")
    list(TRANSFORM ARG_SOURCES PREPEND "${folder}/")
    list(TRANSFORM ARG_PUBLIC_HEADERS PREPEND "${folder}/")
    list(TRANSFORM ARG_PRIVATE_HEADERS PREPEND "${folder}/")
    target_sources(${target} PRIVATE ${ARG_SOURCES} ${ARG_PUBLIC_HEADERS} ${ARG_PRIVATE_HEADERS})
    target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${folder}>")
    if(ARG_PUBLIC_HEADERS)
        install(FILES ${ARG_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${target})
        get_target_property(binary_dir ${target} BINARY_DIR)
        foreach(header ${ARG_PUBLIC_HEADERS})
            get_filename_component(name "${header}" NAME)
            set(forward "${binary_dir}/include/${target}/${name}")
            set(content "#include \"${header}\"\n")
            # Written only when it changes, so that a new configure run rebuilds nothing.
            if(EXISTS "${forward}")
                file(READ "${forward}" old)
            else()
                set(old "")
            endif()
            if(NOT old STREQUAL content)
                file(WRITE "${forward}" "${content}")
            endif()
        endforeach()
    endif()
endfunction()

# velkaron_add_areas(<area> ...)
# Includes <area>/CMakeLists.txt of every listed folder that exists. The folders are included
# rather than added as subdirectories: moc's bookkeeping follows only the list files of the
# library's own directory, so an existing build tree then runs moc again whenever a folder's
# file list changes.
macro(velkaron_add_areas)
    foreach(_velkaron_area ${ARGN})
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_velkaron_area}/CMakeLists.txt")
            include("${CMAKE_CURRENT_SOURCE_DIR}/${_velkaron_area}/CMakeLists.txt")
        endif()
    endforeach()
endmacro()

# Installs the exported targets and the package files, once, at the end of the top level.
function(velkaron_install_package)
    get_property(libraries GLOBAL PROPERTY VELKARON_LIBRARIES)
    if(NOT libraries)
        return()
    endif()
    set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Velkaron)
    install(EXPORT VelkaronTargets NAMESPACE Velkaron:: DESTINATION ${package_dir})
    configure_package_config_file(
        "${PROJECT_SOURCE_DIR}/cmake/VelkaronConfig.cmake.in"
        "${PROJECT_BINARY_DIR}/VelkaronConfig.cmake"
        INSTALL_DESTINATION ${package_dir})
    write_basic_package_version_file(
        "${PROJECT_BINARY_DIR}/VelkaronConfigVersion.cmake"
        COMPATIBILITY SameMajorVersion)
    install(FILES
        "${PROJECT_BINARY_DIR}/VelkaronConfig.cmake"
        "${PROJECT_BINARY_DIR}/VelkaronConfigVersion.cmake"
        DESTINATION ${package_dir})
endfunction()
