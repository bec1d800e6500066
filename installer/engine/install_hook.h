/* The custom installation library's entry point, for library authors (C and C++).
 *
 * A distribution may ship a shared library named by the script's INSTALL DLL key. The
 * installer copies (or expands) it to a private temporary file, loads it and calls the
 * exported C symbol `InstallHook` at every stage of the installation. */
#ifndef VARNHOLT_INSTALL_HOOK_H
#define VARNHOLT_INSTALL_HOOK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every text buffer handed to the hook is 256 bytes long and NUL-terminated. */
#define INSTALL_HOOK_PATH_SIZE 256

/* Stages. */
#define INSTALL_STAGE_BEFORE_DIRECTORY 10
#define INSTALL_STAGE_AFTER_DIRECTORY 20
#define INSTALL_STAGE_BEFORE_COMPONENTS 30
#define INSTALL_STAGE_AFTER_COMPONENTS 40
#define INSTALL_STAGE_BEFORE_COPY 50
#define INSTALL_STAGE_BEFORE_FILE 60
#define INSTALL_STAGE_AFTER_COPY 70
#define INSTALL_STAGE_BEFORE_GROUP 80
#define INSTALL_STAGE_AFTER_GROUP 90
#define INSTALL_STAGE_AFTER_STEPS 100
#define INSTALL_STAGE_BEFORE_COMPLETION 110
#define INSTALL_STAGE_BEFORE_FAILURE 120
#define INSTALL_STAGE_LAST 130

/* window:     identifier of the installer's main window (0 when it has none)
 * stage:      one of the stages above
 * path1:      the source directory; at stage 60 the source file; at 80 and 90 the group name
 * path2:      the application directory; at stage 60 the destination file
 * components: 4 bytes, bit (n % 8) of byte (n / 8) set when component n is installed
 * The installer goes on with whatever the hook leaves in the three buffers.
 * Result: 0 goes on as usual; -1 ends or fails the step; other values as each stage defines. */
typedef int16_t (*InstallHookProc)(uint32_t window, uint16_t stage, char* path1, char* path2,
                                   uint8_t* components);

#define INSTALL_HOOK_SYMBOL "InstallHook"

#ifdef __cplusplus
}
#endif

#endif
