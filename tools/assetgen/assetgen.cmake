# Builds the host-side asset generator and runs it; included by
# datalib/CMakeLists.txt in both Windows trees.
#
# Sets (cache, for every folder of the tree):
#   VEXA_ASSET_DIR          where the generated files land (<tree>/assets)
#   VEXA_RESOURCE_IMAGES    the images VexaEmberon carries in its resources
#   VEXA_LED_RESOURCE_IMAGES  the LED controller's bitmap and icon
#   VEXA_PROGRAM_FILES      files beside the programs, copied into the bin folder
# and the target vexa_assets, which makes all of them.

include(ExternalProject)

set(VEXA_ASSET_DIR ${CMAKE_BINARY_DIR}/assets CACHE INTERNAL "generated assets")
set(VEXA_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH
    "folder of DejaVuSans.ttf and DejaVuSans-Bold.ttf (Debian package fonts-dejavu-core)")

set(_assetgen_bin ${CMAKE_BINARY_DIR}/host/assetgen)
set(VEXA_ASSETGEN ${_assetgen_bin}/assetgen CACHE INTERNAL "host asset generator")
# No toolchain file is passed on: this is a Linux program.
ExternalProject_Add(assetgen_host
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/assetgen
  BINARY_DIR ${_assetgen_bin}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DVEXA_DATALIB_DIR=${CMAKE_SOURCE_DIR}/datalib
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${VEXA_ASSETGEN})

set(VEXA_RESOURCE_IMAGES
  background.jpg fur.jpg product_logo.jpg api_badge_gl.jpg api_badge_d3d.jpg gpu_badge.jpg
  window_icon.ico window_icon_small.ico flag_support.jpg particle.jpg film_noise.jpg
  flame_palette.jpg launcher_skin.bmp
  CACHE INTERNAL "images and icons of VexaEmberon's resources, under VEXA_ASSET_DIR/resources")
set(VEXA_LED_RESOURCE_IMAGES led_header.bmp led_icon.ico
  CACHE INTERNAL "the LED controller's bitmap and icon, under VEXA_ASSET_DIR/resources")
set(VEXA_HOST_RESOURCE_IMAGES
  host_background.bmp host_run.bmp host_benchmark.bmp host_gpu_monitoring.bmp host_led_controller.bmp
  host_cpu_burner.bmp host_about.bmp
  CACHE INTERNAL "the 64-bit host's dialog bitmaps, under VEXA_ASSET_DIR/resources")
set(VEXA_PROGRAM_FILES
  Graphics/flag01.jpg Graphics/flag02.jpg Audio/zik.ogg
  data/trebuchet_32px.fnt data/trebuchet_32px_0.jpg
  data/fur_gpu_core.jpg data/fur_color.jpg data/fur_gpu_mem.jpg
  data/plastic_bluethingroove_df_.jpg media/particule.jpg
  CACHE INTERNAL "files the programs read from their own folder")

set(_assetgen_outputs
  ${VEXA_ASSET_DIR}/manifest.tsv
  ${VEXA_ASSET_DIR}/gen/emdata_blobs.S ${VEXA_ASSET_DIR}/gen/emdata_table.inc
  ${VEXA_ASSET_DIR}/gen/emberon_data_x64_blobs.S ${VEXA_ASSET_DIR}/gen/emberon_data_x64_table.inc)
foreach(f IN LISTS VEXA_RESOURCE_IMAGES VEXA_LED_RESOURCE_IMAGES VEXA_HOST_RESOURCE_IMAGES)
  list(APPEND _assetgen_outputs ${VEXA_ASSET_DIR}/resources/${f})
endforeach()
foreach(f IN LISTS VEXA_PROGRAM_FILES)
  list(APPEND _assetgen_outputs ${VEXA_ASSET_DIR}/program/${f})
endforeach()

file(GLOB _scene_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/datalib/emberon_data_x64/scenes/*)
add_custom_command(
  OUTPUT ${_assetgen_outputs}
  COMMAND ${VEXA_ASSETGEN} --out ${VEXA_ASSET_DIR} --fonts ${VEXA_FONT_DIR}
  DEPENDS assetgen_host ${VEXA_ASSETGEN}
          ${CMAKE_SOURCE_DIR}/datalib/emdata/emdata_keys.inc
          ${CMAKE_SOURCE_DIR}/datalib/emberon_data_x64/emberon_data_x64_keys.inc
          ${_scene_sources}
  COMMENT "Generating textures, meshes, fonts, music and scenes"
  VERBATIM)

# Beside the programs: the same relative paths under the bin folder.
set(_program_copies)
foreach(f IN LISTS VEXA_PROGRAM_FILES)
  set(_dst ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${f})
  get_filename_component(_dir ${_dst} DIRECTORY)
  add_custom_command(OUTPUT ${_dst}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${VEXA_ASSET_DIR}/program/${f} ${_dst}
    DEPENDS ${VEXA_ASSET_DIR}/program/${f}
    VERBATIM)
  list(APPEND _program_copies ${_dst})
endforeach()

add_custom_target(vexa_assets ALL DEPENDS ${_assetgen_outputs} ${_program_copies})
