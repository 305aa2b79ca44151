# Third-party libraries, found once for the whole tree. Each layer links only
# the targets it uses.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Concurrent Gui Widgets Network OpenGL OpenGLWidgets Test LinguistTools)
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(TIFF REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Eigen3 3.3 REQUIRED NO_MODULE)

pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)

# shapelib ships no CMake package on Debian 12.
find_path(SHAPELIB_INCLUDE_DIR shapefil.h REQUIRED)
find_library(SHAPELIB_LIBRARY shp REQUIRED)
add_library(Korvane::shapelib INTERFACE IMPORTED)
target_include_directories(Korvane::shapelib INTERFACE "${SHAPELIB_INCLUDE_DIR}")
target_link_libraries(Korvane::shapelib INTERFACE "${SHAPELIB_LIBRARY}")

# LASzip: link the real library; laszip_api is only a run-time loader stub.
find_path(LASZIP_INCLUDE_DIR laszip/laszip_api.h REQUIRED)
find_library(LASZIP_LIBRARY NAMES laszip REQUIRED)
add_library(Korvane::laszip INTERFACE IMPORTED)
target_include_directories(Korvane::laszip INTERFACE "${LASZIP_INCLUDE_DIR}")
target_link_libraries(Korvane::laszip INTERFACE "${LASZIP_LIBRARY}")

# PCL: find_package(PCL) would pull VTK and Qt 5 into the link, so the two
# libraries the PCD reader needs are linked directly.
find_path(PCL_INCLUDE_DIR pcl/io/pcd_io.h PATH_SUFFIXES pcl-1.13 pcl-1.12 pcl-1.14 REQUIRED)
find_library(PCL_IO_LIBRARY NAMES pcl_io REQUIRED)
find_library(PCL_COMMON_LIBRARY NAMES pcl_common REQUIRED)
add_library(Korvane::pcl INTERFACE IMPORTED)
target_include_directories(Korvane::pcl INTERFACE "${PCL_INCLUDE_DIR}")
target_link_libraries(Korvane::pcl INTERFACE "${PCL_IO_LIBRARY}" "${PCL_COMMON_LIBRARY}" Eigen3::Eigen)

# XInput 2 raw motion for the trackball and second-mouse input on X11.
if(NOT WIN32)
    pkg_check_modules(XCB_XINPUT REQUIRED IMPORTED_TARGET xcb xcb-xinput)
    # Tests move the XTEST pointer to check that raw motion arrives.
    pkg_check_modules(XCB_XTEST REQUIRED IMPORTED_TARGET xcb xcb-xtest)
endif()
