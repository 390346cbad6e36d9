#The pictures are drawn by our own program at build time and embedded with Qt's resource
#compiler into korvo_res.The same painter is built into korvo_res too, which draws the
#pictures for screens of another device pixel ratio at run time.
set(KORVO_PICTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/pictures)
set(KORVO_PICTURE_QRC ${KORVO_PICTURE_DIR}/pictures.qrc)
set(KORVO_PICTURE_RCC ${CMAKE_CURRENT_BINARY_DIR}/qrc_pictures.cpp)

file(GLOB KORVO_PAINTER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/draw/*.cpp)
list(REMOVE_ITEM KORVO_PAINTER_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/draw/main.cpp)
# The tool compiles the painter on its own: it is built without sanitizers (below), the
# program's libraries with them.
add_executable(korvo_draw_pictures ${CMAKE_CURRENT_SOURCE_DIR}/draw/main.cpp
                                   ${KORVO_PAINTER_SOURCES})
target_include_directories(korvo_draw_pictures PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(korvo_draw_pictures PRIVATE Qt6::Gui)
# A build tool: it runs during the build, where sanitizer reports from inside Qt would only
# stop the build.
if(KORVO_SANITIZE)
  target_compile_options(korvo_draw_pictures PRIVATE -fno-sanitize=all)
  target_link_options(korvo_draw_pictures PRIVATE -fno-sanitize=all)
endif()

add_custom_command(
  OUTPUT ${KORVO_PICTURE_QRC}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:korvo_draw_pictures> ${KORVO_PICTURE_DIR}
  DEPENDS korvo_draw_pictures
  COMMENT "Drawing the program's pictures"
  VERBATIM)
add_custom_command(
  OUTPUT ${KORVO_PICTURE_RCC}
  COMMAND Qt6::rcc --name pictures --output ${KORVO_PICTURE_RCC} ${KORVO_PICTURE_QRC}
  DEPENDS ${KORVO_PICTURE_QRC} Qt6::rcc
  VERBATIM)
set_source_files_properties(${KORVO_PICTURE_RCC} PROPERTIES GENERATED TRUE SKIP_AUTOMOC TRUE)

korvo_library(korvo_res ${CMAKE_CURRENT_SOURCE_DIR}/pictures.cpp ${KORVO_PAINTER_SOURCES}
              ${KORVO_PICTURE_RCC})
target_link_libraries(korvo_res PUBLIC Qt6::Gui korvo_strings)
