# `cpack -G DEB` in the build folder: one package, "tabulon", holding everything that
# `cmake --install` installs, under /usr. Library dependencies come from the binaries
# (dpkg-shlibdeps, in dpkg-dev); the packages that Qt loads at run time are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tabulon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Varnholt developers")
set(CPACK_PACKAGE_CONTACT "The Varnholt developers <tabulon@varnholt.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "adding-machine calculator with a tally roll")
# Lines of the long description stay below 80 characters; an empty line is a paragraph break.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Tabulon is a desktop calculator that works like an adding machine: every"
  "number, operator and result is written on a tally roll that can be saved,"
  "loaded, printed and copied. It has memory, constant, percent, power and root"
  "functions, time-value-of-money registers, loan balances and macros."
  ""
  "The package also holds varnholt-install, the script-driven setup program that"
  "installs applications from distribution disks (with windows, or unattended"
  "from an answers file); varnholt-prep, which makes such disks; progman, which"
  "keeps the setup program's program groups in the desktop menu; and"
  "tabulon-replay, which runs key scripts through the calculator's engine.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt, not linked: the X11 and Wayland platform plugins, and the metric twin of
# Arial that the dialogs are laid out with.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
