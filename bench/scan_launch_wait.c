/* Starts a program and waits until it maps its first ordinary top-level window on the X display,
 * then kills it. Prints the seconds from start to map and the program's peak resident memory
 * in KiB. The main window of PIXMORPH is mapped only once its show step has scanned the source
 * directory, so this is the time a user waits from launch until the window shows its icons.
 *
 * usage: scan_launch_wait PROGRAM [ARGS...]      (DISPLAY must be set)
 * build: cc -O2 -o scan_launch_wait scan_launch_wait.c -lX11
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    const double start = now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    double mapped = -1;
    const int fd = ConnectionNumber(d);
    while (mapped < 0) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && !e.xmap.override_redirect) {
                mapped = now() - start;
                break;
            }
        }
        if (mapped >= 0)
            break;
        int status;
        if (waitpid(child, &status, WNOHANG) == child) {
            fprintf(stderr, "the program ended without a window\n");
            return 1;
        }
        fd_set in;
        FD_ZERO(&in);
        FD_SET(fd, &in);
        struct timeval tick = {0, 100000};
        select(fd + 1, &in, NULL, NULL, &tick);
        if (now() - start > 600) {
            kill(child, SIGKILL);
            fprintf(stderr, "no window after 600 s\n");
            return 1;
        }
    }
    kill(child, SIGKILL);
    int status;
    struct rusage use;
    wait4(child, &status, 0, &use);
    printf("%.4f %ld\n", mapped, use.ru_maxrss);
    XCloseDisplay(d);
    return 0;
}
