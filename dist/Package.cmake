# The Debian packages, one per install component, from one build: kivrel, the window (component
# `window`), and kivrel-dump, the command (component `dump`), each <name>_<version>_<arch>.deb.
# `make package` builds them; their version is the project's.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kivrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kivrel developers")
set(CPACK_PACKAGE_CONTACT "${KIVREL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
# Listed rather than found: CPack takes a single component it finds for none, and a build without
# the window would then package the command as "kivrel".
set(CPACK_COMPONENTS_ALL dump)
if(KIVREL_GUI)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies of each package are read from its own binaries (dpkg-shlibdeps), never listed
# by hand: the window's Qt libraries come in with kivrel, and kivrel-dump needs none of them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Each description is its synopsis line, then the long description.
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME kivrel)
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS kivrel-dump)
string(CONCAT CPACK_DEBIAN_WINDOW_DESCRIPTION
    "viewer of the chunk structure of 3DS files\n"
    "Kivrel shows the chunk structure of a 3DS file, the chunked binary\n"
    "format of 3D Studio scenes and meshes, as a tree, damaged files\n"
    "included: one item per chunk with its id, body length and name, detail\n"
    "lines for versions and array counts, and a diagnostic line exactly where\n"
    "the structure breaks. Selecting a chunk shows its size and offset.\n"
    "The command kivrel-dump, in its own package, prints the same tree\n"
    "without a display.")

set(CPACK_DEBIAN_DUMP_PACKAGE_NAME kivrel-dump)
string(CONCAT CPACK_DEBIAN_DUMP_DESCRIPTION
    "chunk structure of 3DS files as text or JSON\n"
    "kivrel-dump reads 3DS files, the chunked binary format of 3D Studio\n"
    "scenes and meshes, with the same reader as the Kivrel window, and\n"
    "prints each file's chunk tree as text or as one JSON object: one item\n"
    "per chunk with its offset, size, id and name, detail lines for versions\n"
    "and array counts, and a diagnostic line exactly where the structure\n"
    "breaks. Its exit status tells whether any file is damaged. It needs no\n"
    "display and no GUI library.\n"
    "kivrel-repair, in the same package, writes a sound copy of a damaged\n"
    "file that the same reader and importers load, with every change\n"
    "reported. kivrel-check, in the same package too, says what readers of\n"
    "a file will trip on, and where; kivrel-diff compares two files by their\n"
    "structure and decoded values, so that an inserted chunk is one change.\n"
    "The JSON Schemas of the programs' JSON output come with them.")

include(CPack)
