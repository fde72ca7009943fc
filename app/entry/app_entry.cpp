// Entry point of the application module, called by torvel_player.
#include "start/app_main.h"

extern "C" __attribute__((visibility("default"))) int torvel_app_main(int argc, char **argv,
                                                                      const TorvelHostInterface *host)
{
    return torvel::appMain(argc, argv, host);
}
