# The image readers: each target compiles its decoder alone (the decoders know nothing of pages or
# data sources). Included from this folder's CMakeLists.txt, so fuzz_flags and the options hold.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
set(image_src ${CMAKE_SOURCE_DIR}/src/graphics/image)

foreach(format bmp png jpeg kwt kw8 kwt_scrambled image_header)
  add_executable(${format}_fuzz ${format}_fuzz.cpp)
  target_compile_options(${format}_fuzz PRIVATE ${fuzz_flags})
  target_link_options(${format}_fuzz PRIVATE ${fuzz_flags})
  add_dependencies(fuzz ${format}_fuzz)
endforeach()
target_sources(bmp_fuzz PRIVATE ${image_src}/bmp_decode.cpp)
target_sources(png_fuzz PRIVATE ${image_src}/png_decode.cpp)
target_link_libraries(png_fuzz PRIVATE PNG::PNG)
target_sources(jpeg_fuzz PRIVATE ${image_src}/jpeg_decode.cpp)
target_link_libraries(jpeg_fuzz PRIVATE JPEG::JPEG)
target_sources(kwt_fuzz PRIVATE ${image_src}/kwt_codec.cpp)
target_sources(kw8_fuzz PRIVATE ${image_src}/kwt_codec.cpp)
target_sources(kwt_scrambled_fuzz PRIVATE ${image_src}/kwt_codec.cpp ${CMAKE_SOURCE_DIR}/src/core/files/scramble.cpp
  ${CMAKE_SOURCE_DIR}/src/core/files/crc.cpp)
target_sources(image_header_fuzz PRIVATE ${image_src}/kwt_codec.cpp ${image_src}/png_decode.cpp ${image_src}/jpeg_decode.cpp)
target_link_libraries(image_header_fuzz PRIVATE PNG::PNG JPEG::JPEG)
