/* The custom installation library's entry point, for library authors (C and C++).
 *
 * A distribution may ship a shared library named by the script's INSTALL DLL key. The
 * installer copies (or expands) it to a private temporary file, loads it and calls the
 * exported C symbol `InstallHook` at every stage of the installation. Installed as
 * <varnholt/install_hook.h>; the script side is described in varnholt-script(5).
 *
 *   cc -shared -fPIC -o SETUPHK.DLL setuphook.c      (INSTALL DLL=SETUPHK.DLL in the script) */
#ifndef VARNHOLT_INSTALL_HOOK_H
#define VARNHOLT_INSTALL_HOOK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every text buffer handed to the hook is 256 bytes long and NUL-terminated. */
#define INSTALL_HOOK_PATH_SIZE 256

/* Stages, and what a result other than 0 does at each ("ends": nothing is installed and no log
 * is written; "fails": the installation is reported as failed). */
#define INSTALL_STAGE_BEFORE_DIRECTORY 10   /* 2 skips to the components dialog; -1 ends; others skip the dialog */
#define INSTALL_STAGE_AFTER_DIRECTORY 20    /* 2 forces the components dialog; -1 ends */
#define INSTALL_STAGE_BEFORE_COMPONENTS 30  /* -1 ends; others skip the dialog */
#define INSTALL_STAGE_AFTER_COMPONENTS 40   /* -1 ends */
#define INSTALL_STAGE_BEFORE_COPY 50        /* others skip copying; -1 also fails */
#define INSTALL_STAGE_BEFORE_FILE 60        /* -1 fails; others: the hook installed the file itself */
#define INSTALL_STAGE_AFTER_COPY 70         /* -1 fails */
#define INSTALL_STAGE_BEFORE_GROUP 80       /* others skip the group; -1 also fails */
#define INSTALL_STAGE_AFTER_GROUP 90        /* -1 fails */
#define INSTALL_STAGE_AFTER_STEPS 100       /* -1 fails */
#define INSTALL_STAGE_BEFORE_COMPLETION 110 /* others suppress the completion message */
#define INSTALL_STAGE_BEFORE_FAILURE 120    /* others suppress the failure message */
#define INSTALL_STAGE_LAST 130              /* the result is ignored */

/* window:     the installer's main window: its X11 window id when the installer runs on X11
 *             (also while that window is hidden), 0 on other display platforms (Wayland, none)
 *             and in the unattended mode
 * stage:      one of the stages above
 * path1:      the source directory; at stage 60 the source file; at 80 and 90 the group name
 * path2:      the application directory; at stage 60 the destination file
 * components: 4 bytes, bit (n % 8) of byte (n / 8) set when component n is installed
 * The installer goes on with whatever the hook leaves in the three buffers.
 * Result: 0 goes on as usual; -1 ends or fails the step; other values as each stage defines. */
typedef int16_t (*InstallHookProc)(uint32_t window, uint16_t stage, char* path1, char* path2,
                                   uint8_t* components);

#define INSTALL_HOOK_SYMBOL "InstallHook"

/* What the library defines and exports (the symbol must be visible). */
int16_t InstallHook(uint32_t window, uint16_t stage, char* path1, char* path2, uint8_t* components);

#ifdef __cplusplus
}
#endif

#endif
