#pragma once
// What torvel_player gives the application module at its entry: a small C
// interface, versioned, so that the program and the module agree on nothing
// but these declarations and the method codec.
//
//   int torvel_app_main(int argc, char **argv, const TorvelHostInterface *host)
//
// `host` may be null (no host services). Every function is called on the
// module's UI thread, the only thread that talks to the host.

#include <stddef.h>
#include <stdint.h>

extern "C" {

#define TORVEL_HOST_INTERFACE_VERSION 1u

// Receives the reply bytes of one message (no bytes: not implemented).
typedef void (*TorvelReplySink)(void *context, const uint8_t *data, size_t size);

struct TorvelWindowPlacement {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t maximized;
};

// The module's main window, as the host operates it.
struct TorvelWindowOps {
    void *context;
    // Fills `out` and returns 1; 0 when the window has no screen.
    int (*placement)(void *context, struct TorvelWindowPlacement *out);
    void (*enterFullScreen)(void *context);
    void (*restore)(void *context, const struct TorvelWindowPlacement *placement);
    // Shows the window normal, raises and activates it.
    void (*activate)(void *context);
};

struct TorvelHostInterface {
    uint32_t version; // TORVEL_HOST_INTERFACE_VERSION
    uint32_t size;    // sizeof(TorvelHostInterface) of the host
    void *host;
    // Sends one encoded method call on a channel. The host answers before it
    // returns, calling `sink` exactly once, and returns 1; it returns 0 and
    // calls nothing when the channel has no handler.
    int (*send)(void *host, const char *channel, const uint8_t *data, size_t size, TorvelReplySink sink,
                void *sinkContext);
    // The module's window once it exists; null when it is gone. The host
    // copies the operations.
    void (*setWindow)(void *host, const struct TorvelWindowOps *ops);
    // The single-instance socket, -1 without one. When it is readable the
    // module calls `serviceInstanceSocket`, which may activate the window.
    int instanceSocket;
    void (*serviceInstanceSocket)(void *host);
};

typedef int (*TorvelAppMain)(int argc, char **argv, const struct TorvelHostInterface *host);
}
