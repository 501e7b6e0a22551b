# The Debian package: whatever the install puts under the prefix, as kivrel_<version>_<arch>.deb.
# `make package` builds it; its version is the project's.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kivrel developers")
set(CPACK_PACKAGE_CONTACT "The Kivrel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer of the chunk structure of 3DS files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Kivrel shows the chunk structure of a 3DS file, the chunked binary\n"
    "format of 3D Studio scenes and meshes, as a tree, damaged files\n"
    "included: one item per chunk with its id, body length and name, detail\n"
    "lines for versions and array counts, and a diagnostic line exactly where\n"
    "the structure breaks. Selecting a chunk shows its size and offset.\n"
    "kivrel-dump prints the same tree as text or JSON, without a display.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are read from the binaries' own libraries (dpkg-shlibdeps), never listed by
# hand, so that the window's Qt libraries come in with it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
