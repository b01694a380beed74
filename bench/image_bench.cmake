# PNG and JPEG loading against libpng's simplified read and libjpeg-turbo's own decode.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
add_executable(image_bench image_bench.cpp ${CMAKE_SOURCE_DIR}/tools/image_writer.cpp)
target_include_directories(image_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(image_bench PRIVATE graphics platform_headless benchmark::benchmark PNG::PNG JPEG::JPEG)
