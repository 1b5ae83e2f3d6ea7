# Version resources of the DLLs and the tool, as Windows shows them under a file's
# properties. The numbers are the project's.
enable_language(RC)

function(mavrelon_add_version_resource target rc_file)
  target_sources(${target} PRIVATE ${rc_file})
  set_property(SOURCE ${rc_file} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_DEFINITIONS
    VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
    VERSION_MINOR=${PROJECT_VERSION_MINOR}
    VERSION_PATCH=${PROJECT_VERSION_PATCH})
endfunction()

mavrelon_add_version_resource(mavrelon ${PROJECT_SOURCE_DIR}/resources/mavrelon.rc)
mavrelon_add_version_resource(tarnexa ${PROJECT_SOURCE_DIR}/resources/tarnexa.rc)
if(TARGET quorvane-config)
  mavrelon_add_version_resource(quorvane-config ${PROJECT_SOURCE_DIR}/resources/quorvane-config.rc)
endif()
