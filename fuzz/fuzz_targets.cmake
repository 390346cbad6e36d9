# The fuzz targets and the libraries each exercises. Each target is one
# LLVMFuzzerTestOneInput in fuzz/<name>.cpp; the libFuzzer build (fuzz/CMakeLists.txt) links
# it with libFuzzer, the ordinary build with fuzz/replay_main.cpp to replay its corpus.
set(KORVO_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KORVO_FUZZ_TARGETS
  fuzz_decode_eucjp fuzz_page fuzz_http_answer fuzz_profile fuzz_password_forms fuzz_history
  fuzz_instance_message fuzz_host_text fuzz_router_text fuzz_command_line fuzz_serve_options)
# Those of serve's messages, where serve is built.
if(TARGET korvo_serve)
  list(APPEND KORVO_FUZZ_TARGETS fuzz_mqtt_messages fuzz_metric_labels)
endif()
set(KORVO_FUZZ_LIBS_fuzz_decode_eucjp korvo_base)
set(KORVO_FUZZ_LIBS_fuzz_page korvo_router)
set(KORVO_FUZZ_LIBS_fuzz_http_answer korvo_router)
set(KORVO_FUZZ_LIBS_fuzz_profile korvo_settings)
set(KORVO_FUZZ_LIBS_fuzz_password_forms korvo_settings)
set(KORVO_FUZZ_LIBS_fuzz_history korvo_controller)
set(KORVO_FUZZ_LIBS_fuzz_instance_message korvo_instance_message)
set(KORVO_FUZZ_LIBS_fuzz_host_text korvo_router)
set(KORVO_FUZZ_LIBS_fuzz_router_text korvo_report)
set(KORVO_FUZZ_LIBS_fuzz_command_line korvo_command_line)
set(KORVO_FUZZ_LIBS_fuzz_serve_options korvo_command_line)
set(KORVO_FUZZ_LIBS_fuzz_mqtt_messages korvo_serve)
set(KORVO_FUZZ_LIBS_fuzz_metric_labels korvo_serve)

# <name>_replay programs and one ctest entry each (label "fuzz-replay") that runs the target
# once over every file of fuzz/corpus/<name>.
function(korvo_add_fuzz_replay_tests)
  foreach(t ${KORVO_FUZZ_TARGETS})
    add_executable(${t}_replay ${KORVO_FUZZ_DIR}/${t}.cpp ${KORVO_FUZZ_DIR}/replay_main.cpp)
    target_link_libraries(${t}_replay PRIVATE ${KORVO_FUZZ_LIBS_${t}} Threads::Threads)
    add_test(NAME fuzz_replay.${t} COMMAND ${t}_replay ${KORVO_FUZZ_DIR}/corpus/${t})
    set_tests_properties(fuzz_replay.${t} PROPERTIES LABELS fuzz-replay TIMEOUT 300)
  endforeach()
endfunction()
