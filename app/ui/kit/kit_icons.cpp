#include "ui/kit/kit_icons.h"

#include "ui/kit/icon_path.h"

#include <QtGlobal>

#include <array>
#include <iterator>
#include <optional>

namespace torvel {

namespace {

struct IconRow {
    QStringView name;
    QStringView path;
    bool mirrored = false;
};

constexpr bool kMirrored = true;

constexpr IconRow kIcons[] = {
    {u"cloudOff", u"M 7 18 A 2 10 8 8 270 -180 A 6 5 11 11 160 -140 A 14 9 8 9 90 -180 Z M 3 3 L 21 21"},
    {u"cloud", u"M 7 18 A 2 10 8 8 270 -180 A 6 5 11 11 160 -140 A 14 9 8 9 90 -180 Z"},
    {u"folder", u"M 3 6 L 9 6 L 11 8 L 21 8 L 21 19 L 3 19 Z"},
    // An open folder: the back and its flap tilted forward.
    {u"folderOpen", u"M 3 19 L 3 6 L 9 6 L 11 8 L 19 8 L 19 11 M 3 19 L 6.5 11 L 22 11 L 18.5 19 Z"},
    // Four tiles in a square.
    {u"apps", u"F U 4 4 6.5 6.5 1.5 1.5 U 4 13.5 6.5 6.5 1.5 1.5 U 13.5 4 6.5 6.5 1.5 1.5 "
              u"U 13.5 13.5 6.5 6.5 1.5 1.5"},
    // A padlock: the body filled, the shackle drawn.
    {u"lock", u"M 8 11 L 8 7.5 A 8 3.5 8 8 180 -180 L 16 11 F U 5 11 14 10 2 2"},
    {u"searchOff", u"E 10.5 10.5 6 6 M 15 15 L 20.5 20.5 M 3 3 L 21 21"},
    {u"folderOff", u"M 3 6 L 9 6 L 11 8 L 21 8 L 21 19 L 3 19 Z M 3 3 L 21 21"},
    {u"refresh", u"N 4 4 16 16 45 A 4 4 16 16 45 290 F M 21 3 L 21 10 L 14 10 Z"},
    {u"mouse", u"U 6 3 12 18 6 6 M 12 6 L 12 10"},
    {u"pointingHand", u"M 9 13 L 9 4 A 9 2.5 3 3 180 -180 L 12 10 L 18 11 Q 20 11.5 19.5 14 L 18 21 L 10 21 L 5 15 "
                      u"Q 6.5 12.5 9 14"},
    {u"clickBurst", u"M 10 10 L 20 14 L 15.5 15.5 L 14 20 Z M 7 2 L 7 5 M 2 7 L 5 7 M 3.5 3.5 L 5.5 5.5 M 11 3.5 "
                    u"L 9.5 5.5"},
    {u"raisedHand", u"M 7 13 L 7 6 M 10 11 L 10 3.5 M 13 11 L 13 4.5 M 16 12 L 16 7 M 7 13 Q 7 21 12 21 Q 16 21 16 16 "
                    u"L 16 12"},
    {u"close", u"M 6 6 L 18 18 M 18 6 L 6 18"},
    {u"forward", u"M 4 12 L 19 12 M 13 6 L 19 12 L 13 18", kMirrored},
    {u"add", u"M 12 5 L 12 19 M 5 12 L 19 12"},
    {u"playlistAdd", u"M 3 6 L 15 6 M 3 11 L 15 11 M 3 16 L 10 16 M 17 13 L 17 21 M 13 17 L 21 17"},
    {u"star", u"F M 12.000000000000016 2.5 L 14.468698059628391 9.102128623625223 "
              u"L 21.510565162951536 9.409830056250529 L 15.994437368439645 13.797871376374777 "
              u"L 17.87785252292474 20.590169943749466 L 12.000000000000007 16.7 "
              u"L 6.122147477075288 20.590169943749487 L 8.005562631560359 13.79787137637479 "
              u"L 2.489434837048453 9.409830056250561 L 9.5313019403716 9.10212862362523 Z"},
    {u"heart", u"F M 12 21 C 4 15 1.5 11 3 7 C 4.5 3 10 3 12 7.5 C 14 3 19.5 3 21 7 C 22.5 11 20 15 12 21 Z"},
    {u"heartOutline", u"M 12 20 C 4.6 14.6 2.4 11 3.8 7.3 C 5.2 3.8 10.2 3.9 12 8 C 13.8 3.9 18.8 3.8 20.2 7.3 "
                      u"C 21.6 11 19.4 14.6 12 20 Z"},
    {u"movie", u"U 3 5 18 14 2 2 M 3 9 L 21 9 M 8 5 L 10 9 M 14 5 L 16 9"},
    {u"back", u"M 20 12 L 5 12 M 11 6 L 5 12 L 11 18", kMirrored},
    {u"chevron", u"M 9 5 L 16 12 L 9 19", kMirrored},
    {u"chevronBack", u"M 15 5 L 8 12 L 15 19", kMirrored},
    {u"sort", u"M 4 7 L 20 7 M 4 12 L 15 12 M 4 17 L 10 17"},
    {u"radioOff", u"E 12 12 8.5 8.5"},
    {u"radioOn", u"E 12 12 8.5 8.5 F E 12 12 4.5 4.5"},
    {u"eye", u"M 2 12 Q 12 3 22 12 Q 12 21 2 12 E 12 12 3 3"},
    {u"eyeOff", u"M 2 12 Q 12 3 22 12 Q 12 21 2 12 E 12 12 3 3 M 3 3 L 21 21"},
    {u"key", u"E 7.5 12 4 4 M 11.5 12 L 21 12 M 18 12 L 18 16 M 15 12 L 15 15"},
    {u"settings", u"E 12 12 3 3 M 18 12 L 21 12 M 16.24264068711929 16.24264068711928 "
                  u"L 18.363961030678933 18.363961030678922 M 12.000000000000009 18 L 12.000000000000014 21 "
                  u"M 7.757359312880725 16.242640687119295 L 5.636038969321087 18.363961030678944 "
                  u"M 6 12.00000000000002 L 3 12.000000000000028 M 7.7573593128806975 7.757359312880732 "
                  u"L 5.636038969321046 5.636038969321099 M 11.999999999999972 6 L 11.99999999999996 3 "
                  u"M 16.242640687119263 7.757359312880691 L 18.363961030678894 5.636038969321037"},
    {u"search", u"E 10.5 10.5 6 6 M 15 15 L 20.5 20.5"},
    {u"server", u"U 3 4 18 7 2 2 U 3 13 18 7 2 2 F E 7 7.5 1.2 1.2 E 7 16.5 1.2 1.2"},
    {u"link", u"U 2.5 8 10 8 4 4 U 11.5 8 10 8 4 4"},
    {u"addLink", u"U 2 8 9 8 4 4 M 8 12 L 14 12 M 19 8 L 19 16 M 15 12 L 23 12"},
    {u"file", u"M 6 2.5 L 14 2.5 L 19 7.5 L 19 21.5 L 6 21.5 Z M 14 2.5 L 14 7.5 L 19 7.5"},
    {u"uploadFile", u"M 6 2.5 L 14 2.5 L 19 7.5 L 19 21.5 L 6 21.5 Z M 12.5 18 L 12.5 11 M 9.5 14 L 12.5 11 L 15.5 14"},
    {u"upload", u"M 12 16 L 12 4 M 7 9 L 12 4 L 17 9 M 4 16 L 4 20 L 20 20 L 20 16"},
    {u"phoneLink", u"U 4 2.5 10 19 2 2 M 17 9 Q 19.5 12 17 15 M 19.5 6.5 Q 23.5 12 19.5 17.5 F E 9 18.5 1 1"},
    {u"sync", u"M 19 9 A 4 4 16 16 30 150 M 5 15 A 4 4 16 16 210 150 M 15 9 L 19 9 L 19 5 M 9 15 L 5 15 L 5 19"},
    {u"hourglass", u"M 6 2.5 L 18 2.5 M 6 21.5 L 18 21.5 M 7 2.5 L 7 6 L 12 12 L 17 6 L 17 2.5 M 7 21.5 L 7 18 "
                   u"L 12 12 L 17 18 L 17 21.5"},
    {u"checklist", u"M 3 7 L 5 9 L 8.5 5 M 3 16 L 5 18 L 8.5 14 M 11.5 7 L 21 7 M 11.5 16 L 21 16"},
    {u"timer", u"E 12 13.5 8 8 M 9 2.5 L 15 2.5 M 12 13.5 L 12 9"},
    {u"block", u"E 12 12 9 9 M 5.6 5.6 L 18.4 18.4"},
    {u"remove", u"E 12 12 9 9 M 8 12 L 16 12"},
    {u"remote", u"U 7 2.5 10 19 3 3 F E 12 8 2 2 E 10 14 1 1 E 14 14 1 1 E 12 17.5 1 1"},
    {u"liveTv", u"U 2 7 20 13 2 2 M 8 2.5 L 12 7 L 16 2.5 F M 10 10.5 L 15 13.5 L 10 16.5 Z"},
    // The player's controls.
    {u"play", u"F M 7 4.5 L 19.5 12 L 7 19.5 Z"},
    {u"pause", u"F U 6 5 4 14 1 1 U 14 5 4 14 1 1"},
    {u"skipNext", u"F M 5 5.5 L 15 12 L 5 18.5 Z R 16 5.5 3 13"},
    {u"skipPrevious", u"F M 19 5.5 L 9 12 L 19 18.5 Z R 5 5.5 3 13"},
    {u"tune", u"M 3 7 L 21 7 M 3 17 L 21 17 F E 9 7 2.5 2.5 E 15 17 2.5 2.5"},
    {u"swap", u"M 4 8 L 19 8 M 15 4 L 19 8 L 15 12 M 20 16 L 5 16 M 9 12 L 5 16 L 9 20"},
    {u"volumeOff", u"M 15.5 9.5 L 20.5 14.5 M 20.5 9.5 L 15.5 14.5 F M 3 9 L 7 9 L 12 4.5 L 12 19.5 L 7 15 L 3 15 Z"},
    {u"volumeDown", u"M 15 9 Q 17.5 12 15 15 F M 3 9 L 7 9 L 12 4.5 L 12 19.5 L 7 15 L 3 15 Z"},
    {u"volumeUp", u"M 15 9 Q 17.5 12 15 15 M 17.5 5.5 Q 22.5 12 17.5 18.5 F M 3 9 L 7 9 L 12 4.5 L 12 19.5 L 7 15 "
                  u"L 3 15 Z"},
    {u"subtitles", u"U 3 5 18 14 2.5 2.5 M 6.5 11 L 11 11 M 13 11 L 17.5 11 M 6.5 15 L 14 15"},
    {u"subtitlesOff", u"U 3 5 18 14 2.5 2.5 M 6.5 11 L 11 11 M 13 11 L 17.5 11 M 6.5 15 L 14 15 M 3 3 L 21 21"},
    {u"audioTrack", u"F U 4 10 3 9 1 1 U 10.5 5 3 14 1 1 U 17 8 3 11 1 1"},
    {u"radio", u"U 3 8 18 12 2 2 M 6 8 L 17 3.5 F E 15.5 14 2.5 2.5 R 6 12 5 1.6 R 6 15 5 1.6"},
    // Replays: a clock turning back, and a list.
    {u"history", u"N 4 4 16 16 180 A 4 4 16 16 180 -300 M 12 8 L 12 12 L 15 14 F M 1 11 L 7 11 L 4 15 Z"},
    // The shell's destinations, its profile menu and its alerts.
    {u"home", u"M 3 11 L 12 3.5 L 21 11 M 5.5 9.5 L 5.5 20 L 18.5 20 L 18.5 9.5 M 10 20 L 10 14 L 14 14 L 14 20"},
    {u"series", u"U 3 8 15 12 2 2 M 6 5.5 L 20.5 5.5 L 20.5 16 F M 8.5 11 L 13.5 14 L 8.5 17 Z"},
    {u"playlistPlay", u"M 3 6 L 17 6 M 3 11 L 17 11 M 3 16 L 10 16 F M 14 13.5 L 20.5 17.25 L 14 21 Z"},
    {u"account", u"E 12 12 9 9 E 12 10 3 3 M 6.5 18.5 Q 12 12.5 17.5 18.5"},
    {u"person", u"E 12 8.5 3.5 3.5 M 5 20 Q 5 14 12 14 Q 19 14 19 20"},
    {u"help", u"E 12 12 9 9 M 9.5 9.5 Q 9.5 7 12 7 Q 14.5 7 14.5 9.5 Q 14.5 11 12 12.5 L 12 14 F E 12 17 1.2 1.2"},
    {u"info", u"E 12 12 9 9 M 12 11 L 12 17 F E 12 7.5 1.2 1.2"},
    {u"moreHoriz", u"F E 6 12 1.8 1.8 E 12 12 1.8 1.8 E 18 12 1.8 1.8"},
    // A playlist card's "more": the same dots, one above the other.
    {u"moreVert", u"F E 12 6 1.8 1.8 E 12 12 1.8 1.8 E 12 18 1.8 1.8"},
    {u"grid", u"U 4 4 6.5 6.5 1.5 1.5 U 4 13.5 6.5 6.5 1.5 1.5 U 13.5 4 6.5 6.5 1.5 1.5 "
              u"U 13.5 13.5 6.5 6.5 1.5 1.5"},
    {u"logout", u"M 13 4 L 5 4 L 5 20 L 13 20 M 10 12 L 20 12 M 16.5 8.5 L 20 12 L 16.5 15.5", kMirrored},
    {u"linkOff", u"U 2.5 9 9 6 3 3 U 12.5 9 9 6 3 3 M 3 3 L 21 21"},
    {u"list", u"M 9 6.5 L 20 6.5 M 9 12 L 20 12 M 9 17.5 L 20 17.5 F E 5 6.5 1.6 1.6 E 5 12 1.6 1.6 "
              u"E 5 17.5 1.6 1.6"},
    // The player's prompts, notices and options.
    {u"replay", u"N 4 5 16 16 100 A 4 5 16 16 100 300 F M 13 1.5 L 13 8.5 L 8.5 5 Z"},
    {u"bedtime", u"E 12 12 8.5 8.5 D E 17 8 7 7"},
    {u"stop", u"F U 6 6 12 12 1.5 1.5"},
    {u"wifiOff", u"N 2 5 20 20 45 A 2 5 20 20 45 90 N 6 9 12 12 45 A 6 9 12 12 45 90 M 3 3 L 21 21 F "
                 u"E 12 18 1.6 1.6"},
    {u"devicesOther", u"U 2.5 5 12 10 1.5 1.5 M 5 19 L 12 19 U 16.5 8 5 11 1.5 1.5"},
    {u"tvOff", u"U 3 6 18 12 2 2 M 8 21 L 16 21 M 3 3 L 21 21"},
    {u"memory", u"U 6 6 12 12 1.5 1.5 M 9 3 L 9 6 M 9 18 L 9 21 M 3 9 L 6 9 M 18 9 L 21 9 M 12 3 L 12 6 M 12 18 "
                u"L 12 21 M 3 12 L 6 12 M 18 12 L 21 12 M 15 3 L 15 6 M 15 18 L 15 21 M 3 15 L 6 15 M 18 15 "
                u"L 21 15 F R 9.5 9.5 5 5"},
    {u"errorOutline", u"E 12 12 9 9 M 12 7 L 12 13 F E 12 16.5 1.3 1.3"},
    {u"autoFix", u"M 4 20 L 15 9 F M 18 2.5 L 18.8 4.2 L 20.5 5 L 18.8 5.8 L 18 7.5 L 17.2 5.8 L 15.5 5 L 17.2 4.2 "
                 u"Z M 9 2.5 L 9.8 4.2 L 11.5 5 L 9.8 5.8 L 9 7.5 L 8.2 5.8 L 6.5 5 L 8.2 4.2 Z M 19 11.5 "
                 u"L 19.8 13.2 L 21.5 14 L 19.8 14.8 L 19 16.5 L 18.2 14.8 L 16.5 14 L 18.2 13.2 Z"},
    {u"speed", u"N 3 5 18 18 0 A 3 5 18 18 0 180 M 12 14 L 16.5 9 F E 12 14 1.6 1.6"},
    {u"aspectRatio", u"U 3 5 18 14 2 2 M 6.5 11 L 6.5 8.5 L 9 8.5 M 17.5 13 L 17.5 15.5 L 15 15.5"},
    {u"speaker", u"U 6 2.5 12 19 2 2 E 12 14.5 3.5 3.5 F E 12 6.5 1.3 1.3"},
    {u"equalizer", u"F U 4 10 3 9 1 1 U 10.5 5 3 14 1 1 U 17 8 3 11 1 1"},
    {u"checkCircle", u"E 12 12 9 9 M 7.5 12.5 L 10.5 15.5 L 16.5 9"},
    {u"slowMotion", u"N 3 3 18 18 90 A 3 3 18 18 90 -300 F M 10 8 L 16 12 L 10 16 Z"},
    {u"surroundSound", u"U 2.5 4 19 16 2 2 E 12 12 4 4 F E 12 12 1.5 1.5"},
    {u"network", u"M 4 20 L 4 16 M 9 20 L 9 12 M 14 20 L 14 8 M 19 20 L 19 4"},
    // A circle with an exclamation mark.
    {u"error", u"E 12 12 9 9 M 12 7 L 12 13 F E 12 16.5 1.3 1.3"},
    {u"check", u"M 4.5 12.5 L 9.5 17.5 L 19.5 7"},
    {u"clock", u"E 12 12 9 9 M 12 7 L 12 12 L 15.5 14"},
    {u"calendar", u"U 4 5.5 16 14.5 2 2 M 4 10 L 20 10 M 8.5 3.5 L 8.5 7 M 15.5 3.5 L 15.5 7 F E 8 14.5 1.1 1.1 "
                  u"E 12 14.5 1.1 1.1 E 16 14.5 1.1 1.1"},
    {u"eventBusy", u"U 4 5.5 16 14.5 2 2 M 4 10 L 20 10 M 8.5 3.5 L 8.5 7 M 15.5 3.5 L 15.5 7 M 9.5 12.5 L 14.5 17.5 "
                   u"M 14.5 12.5 L 9.5 17.5"},
    {u"hash", u"M 10 4 L 8 20 M 16 4 L 14 20 M 5 9 L 20 9 M 4 15 L 19 15"},
    {u"fullscreen", u"M 4 9 L 4 4 L 9 4 M 15 4 L 20 4 L 20 9 M 20 15 L 20 20 L 15 20 M 9 20 L 4 20 L 4 15"},
    {u"download", u"M 12 3.5 L 12 15 M 7 10.5 L 12 15.5 L 17 10.5 M 4.5 20 L 19.5 20"},
    {u"edit", u"M 4 20 L 4.8 16 L 15.5 5.3 L 18.7 8.5 L 8 19.2 Z M 13.5 7.3 L 16.7 10.5"},
    // The key, struck through.
    {u"keyOff", u"E 7.5 12 4 4 M 11.5 12 L 21 12 M 18 12 L 18 16 M 15 12 L 15 15 M 3 3 L 21 21"},
    // The library screens' empty states, the search keyboard and the
    // destructive rows of the options sheets.
    {u"historyOff",
     u"N 4 4 16 16 180 A 4 4 16 16 180 -300 M 12 8 L 12 12 L 15 14 M 3 3 L 21 21 F M 1 11 L 7 11 L 4 15 Z"},
    {u"manageSearch", u"M 3 6 L 9 6 M 3 11 L 7 11 M 3 16 L 8 16 E 15 11 4.5 4.5 M 18.3 14.3 L 21.5 17.5"},
    {u"keyboard", u"U 2 6 20 12 2 2 M 5.5 9.5 L 6.5 9.5 M 9.5 9.5 L 10.5 9.5 M 13.5 9.5 L 14.5 9.5 "
                  u"M 17.5 9.5 L 18.5 9.5 M 7 14.5 L 17 14.5"},
    {u"backspace", u"M 8 5 L 21 5 L 21 19 L 8 19 L 2 12 Z M 11 9 L 17 15 M 17 9 L 11 15", kMirrored},
    {u"explore", u"E 12 12 9 9 F M 15.5 8.5 L 13.5 13.5 L 8.5 15.5 L 10.5 10.5 Z"},
    {u"heartBroken", u"M 12 20 C 4.6 14.6 2.4 11 3.8 7.3 C 5.2 3.8 10.2 3.9 12 8 C 13.8 3.9 18.8 3.8 20.2 7.3 "
                     u"C 21.6 11 19.4 14.6 12 20 Z M 12 8 L 10.5 12 L 13.5 14 L 12 20"},
    {u"delete", u"M 4 6 L 20 6 M 9 6 L 9 3.5 L 15 3.5 L 15 6 M 6 6 L 7 20 L 17 20 L 18 6 M 10 10 L 10 16 "
                u"M 14 10 L 14 16"},
    // The LAN pairing's firewall dialog: a phone reaching out (waves around
    // a dot), a globe for a public network, a shield, a wrench and the
    // administrator's shield with a person.
    {u"wifiTethering", u"N 7 7 10 10 -45 A 7 7 10 10 -45 270 N 3 3 18 18 -45 A 3 3 18 18 -45 270 F E 12 12 2 2"},
    {u"publicNetwork", u"E 12 12 9 9 E 12 12 4 9 M 3 12 L 21 12 M 4.6 7.5 L 19.4 7.5 M 4.6 16.5 L 19.4 16.5"},
    {u"shield", u"M 12 3 L 19 6 L 19 11 C 19 15.5 16 19 12 21 C 8 19 5 15.5 5 11 L 5 6 Z"},
    {u"build", u"N 10.5 4.5 9 9 80 A 10.5 4.5 9 9 80 290 M 4.5 19.5 L 11.8 12.2"},
    {u"adminPanel", u"M 12 3 L 19 6 L 19 11 C 19 15.5 16 19 12 21 C 8 19 5 15.5 5 11 L 5 6 Z "
                    u"M 8.5 16.5 Q 12 12.5 15.5 16.5 F E 12 10 2.2 2.2"},
    // The settings screens' sections and rows.
    // A character and a letter A: the interface language.
    {u"translate", u"M 3 5.5 L 13 5.5 M 8 3 L 8 5.5 M 5.5 5.5 Q 7 11 12 13.5 M 10.5 5.5 Q 9 11 3.5 14.5 "
                   u"M 12 21 L 16.5 10 L 21 21 M 13.6 17.5 L 19.4 17.5"},
    // A rocket taking off: its body, the two fins, the flame and a window.
    {u"rocket", u"M 12 2.5 C 16 5 17 10 15 16 L 9 16 C 7 10 8 5 12 2.5 Z M 9 11.5 L 6 14.5 L 6 18.5 L 9 16 "
                u"M 15 11.5 L 18 14.5 L 18 18.5 L 15 16 M 10.5 19 L 12 22 L 13.5 19 F E 12 9 1.6 1.6"},
    {u"bolt", u"F M 13.5 2 L 5 13.5 L 11 13.5 L 10 22 L 19 10 L 13 10 Z"},
    // A triangle, a circle and a square: kinds of things.
    {u"category", u"M 12 3 L 17 11 L 7 11 Z E 7.5 17 3.5 3.5 R 14 13.5 7 7"},
    // A memory card with its cut corner and contacts.
    {u"storage", u"M 9 3 L 18 3 Q 19 3 19 4 L 19 20 Q 19 21 18 21 L 6 21 Q 5 21 5 20 L 5 7 Z M 10 6.5 L 10 9 "
                 u"M 13 6.5 L 13 9 M 16 6.5 L 16 9"},
    // A head with a headset.
    {u"supportAgent", u"E 12 11.5 5 5.5 M 4.5 12 L 4.5 10 A 4.5 2.5 15 15 180 -180 L 19.5 12 "
                      u"M 19.5 15 Q 19.5 18.5 14 18.5 M 5 21.5 Q 6 18 9 17.5 M 19 21.5 Q 18 18 15 17.5 "
                      u"F U 3 10.5 3 5 1 1 U 18 10.5 3 5 1 1"},
    {u"playCircle", u"E 12 12 9 9 F M 10 8 L 16 12 L 10 16 Z"},
    // One bar, filled (a lone stroke has no area to measure).
    {u"minus", u"F U 5 11 14 2 1 1"},
    // A picture: its frame, a hill and the sun.
    {u"image", u"U 3.5 4.5 17 15 2 2 M 3.5 16 L 9 10.5 L 14 15.5 L 16 13.5 L 20.5 18 F E 15.5 8.5 1.6 1.6"},
    // A table: the frame, the header line and the column.
    {u"table", u"U 3.5 4.5 17 15 2 2 M 3.5 9.5 L 20.5 9.5 M 3.5 14.5 L 20.5 14.5 M 10 9.5 L 10 19.5"},
    // A ring chart: the ring with a part of it filled.
    {u"donut", u"E 12 12 8.5 8.5 E 12 12 4.5 4.5 F M 12 3.5 A 3.5 3.5 17 17 90 -90 L 16.5 12 A 7.5 7.5 9 9 0 90 Z"},
    // The rating stars of the details pages: the star's outline, and the
    // outline with its left half filled.
    {u"starOutline", u"M 12 3.6 L 14.1 9.1 L 20 9.4 L 15.4 13.1 L 17 18.8 L 12 15.6 L 7 18.8 L 8.6 13.1 "
                     u"L 4 9.4 L 9.9 9.1 Z"},
    {u"starHalf", u"M 12 3.6 L 14.1 9.1 L 20 9.4 L 15.4 13.1 L 17 18.8 L 12 15.6 L 7 18.8 L 8.6 13.1 "
                  u"L 4 9.4 L 9.9 9.1 Z F M 12 2.5 L 9.53 9.1 L 2.49 9.41 L 8.01 13.8 L 6.12 20.59 L 12 16.7 Z"},
    // A ring with a check over a bar: kept on this device.
    {u"offlinePin", u"E 12 10.5 7.5 7.5 M 8.8 10.8 L 11 13 L 15.2 8.6 M 6 21 L 18 21"},
    // A camera struck through.
    {u"videocamOff", u"U 3 7 12 10 2 2 M 15 10.5 L 21 7 L 21 17 L 15 13.5 M 3 3 L 21 21"},
    // The categories screen's moves and lock states.
    {u"arrowUp", u"M 12 20 L 12 5 M 6 11 L 12 5 L 18 11"},
    {u"arrowDown", u"M 12 4 L 12 19 M 6 13 L 12 19 L 18 13"},
    {u"alignTop", u"M 4 4 L 20 4 M 12 20 L 12 9 M 7 14 L 12 9 L 17 14"},
    {u"alignBottom", u"M 4 20 L 20 20 M 12 4 L 12 15 M 7 10 L 12 15 L 17 10"},
    {u"lockOpen", u"M 8 11 L 8 7.5 A 8 3.5 8 8 180 -180 F U 5 11 14 10 2 2"},
    {u"lockOutline", u"M 8 11 L 8 7.5 A 8 3.5 8 8 180 -180 L 16 11 U 5 11 14 10 2 2"},
    {u"expandMore", u"M 5 9 L 12 16 L 19 9"},
    // The account page and the connection check.
    {u"verified", u"M 12 3 L 19 6 L 19 11 Q 19 17 12 21 Q 5 17 5 11 L 5 6 Z M 8.5 12 L 11 14.5 L 15.5 9.5"},
    {u"doNotDisturb", u"F E 12 12 9 9 D U 7 11 10 2 1 1"},
    {u"cake", u"U 4 12 16 8 2 2 M 4 16 Q 8 18 12 16 Q 16 14 20 16 M 12 12 L 12 8 F E 12 5.5 1.3 1.8"},
    {u"wifi", u"N 2 5 20 20 45 A 2 5 20 20 45 90 N 6 9 12 12 45 A 6 9 12 12 45 90 F E 12 18 1.6 1.6"},
    {u"videoLibrary", u"U 7 3 14 14 2 2 M 3 7 L 3 19 Q 3 21 5 21 L 17 21 F M 12 7 L 17 10 L 12 13 Z"},
    {u"timerOff", u"E 12 13.5 8 8 M 9 2.5 L 15 2.5 M 12 13.5 L 12 9 M 3 3 L 21 21"},
    {u"reportProblem", u"M 12 3 L 22 20 L 2 20 Z M 12 9 L 12 14 F E 12 17 1.2 1.2"},
    {u"badge", u"U 3 6 18 13 2 2 M 13 11 L 18 11 M 13 14.5 L 17 14.5 M 9.5 3.5 L 14.5 3.5 L 14.5 7 L 9.5 7 Z F "
               u"E 8 12 1.8 1.8"},
    // A pencil over a line (renaming).
    {u"rename", u"M 4 18 L 4.6 14.8 L 14 5.4 L 16.6 8 L 7.2 17.4 Z M 12 20 L 20 20"},
    {u"expandLess", u"M 5 15 L 12 8 L 19 15"},
    // A calendar page with lines of text.
    {u"eventNote", u"U 4 5.5 16 14.5 2 2 M 4 10 L 20 10 M 8.5 3.5 L 8.5 7 M 15.5 3.5 L 15.5 7 M 7.5 13.5 L 16.5 13.5 "
                   u"M 7.5 16.5 L 13 16.5"},
    // A calendar page with one day marked.
    {u"today", u"U 4 5.5 16 14.5 2 2 M 4 10 L 20 10 M 8.5 3.5 L 8.5 7 M 15.5 3.5 L 15.5 7 F U 7 12.5 4.5 4.5 1 1"},
    // The pairing page: a QR code, a camera, the networks (Wi-Fi, a VPN
    // lock, a wired plug, mobile bars, a hotspot struck through), a timer
    // struck through, a shield with an exclamation mark, a backup box and a
    // phone.
    {u"qrCode", u"R 3 3 7 7 R 14 3 7 7 R 3 14 7 7 F R 5.5 5.5 2 2 R 16.5 5.5 2 2 R 5.5 16.5 2 2 R 14 14 3 3 "
                u"R 18 18 3 3 R 18 14 3 2 R 14 18 2 3"},
    {u"camera", u"U 3 7 18 13 2 2 M 8 7 L 9.5 4 L 14.5 4 L 16 7 E 12 13.5 3.5 3.5"},
    {u"vpnLock", u"U 6 11 12 9 1.5 1.5 M 8.5 11 L 8.5 8 C 8.5 3.5 15.5 3.5 15.5 8 L 15.5 11 F E 12 15.5 1.5 1.5"},
    {u"ethernet", u"U 4 4 16 11 1.5 1.5 M 8 15 L 8 18 L 16 18 L 16 15 M 12 18 L 12 21 M 8 8 L 8 11 M 12 8 "
                  u"L 12 11 M 16 8 L 16 11"},
    {u"cellular", u"F M 3 21 L 21 21 L 21 3 Z"},
    {u"hotspotOff", u"N 7 7 10 10 -45 A 7 7 10 10 -45 270 N 3 3 18 18 -45 A 3 3 18 18 -45 270 M 3 3 L 21 21 F "
                    u"E 12 12 2 2"},
    {u"shieldAlert", u"M 12 3 L 19 6 L 19 11 C 19 15.5 16 19 12 21 C 8 19 5 15.5 5 11 L 5 6 Z M 12 8 L 12 13 F "
                     u"E 12 16.3 1.2 1.2"},
    {u"backup", u"U 3 4 18 5 1 1 M 4.5 9 L 4.5 20 L 19.5 20 L 19.5 9 M 12 18 L 12 12 M 9 14.5 L 12 11.5 L 15 14.5"},
    {u"phone", u"U 6.5 2.5 11 19 2 2 M 10.5 18.5 L 13.5 18.5"},
    // A small padlock inside a circling arrow.
    {u"lockReset", u"N 3 3 18 18 45 A 3 3 18 18 45 290 M 10 11.5 L 10 10 A 10 8 4 4 180 -180 L 14 11.5 "
                   u"F M 21.5 2.5 L 21.5 9.5 L 14.5 9.5 Z U 8.5 11.5 7 5.5 1 1"},
    {u"systemUpdate", u"U 6 2 12 20 2 2 M 12 6.5 L 12 13.5 M 9 10.5 L 12 13.5 L 15 10.5 M 10 18 L 14 18"},
    {u"installDesktop", u"U 3 4 18 12 1.5 1.5 M 8 20 L 16 20 M 12 16 L 12 20 M 12 6.5 L 12 12.5 M 9.5 10 L 12 12.5 "
                        u"L 14.5 10"},
    {u"openInNew", u"M 11 5 L 5 5 L 5 19 L 19 19 L 19 13 M 14 4 L 20 4 L 20 10 M 20 4 L 11 13", true},
    // The device information page.
    {u"desktop", u"U 2.5 4 19 12.5 1.5 1.5 M 12 16.5 L 12 20 M 8 20 L 16 20"},
    {u"smartphone", u"U 7 2.5 10 19 2 2 M 7 5.5 L 17 5.5 M 7 18 L 17 18"},
    {u"television", u"U 2 5 20 13 2 2 M 7 21 L 17 21"},
    // A memory card with its cut corner.
    {u"storageCard", u"M 10 3 L 18 3 Q 19 3 19 4 L 19 20 Q 19 21 18 21 L 6 21 Q 5 21 5 20 L 5 8 Z"},
    {u"pictureInPicture", u"U 2.5 4.5 19 15 2 2 F U 12 11 7 6 1 1", true},
    {u"hd", u"U 2.5 5 19 14 2 2 M 6.5 9 L 6.5 15 M 10 9 L 10 15 M 6.5 12 L 10 12 M 13 9 L 13 15 L 15 15 "
            u"Q 17.5 15 17.5 12 Q 17.5 9 15 9 Z"},
    {u"verifiedUser", u"M 12 3 L 19 6 L 19 11 C 19 15.5 16 19 12 21 C 8 19 5 15.5 5 11 L 5 6 Z M 8.5 12 L 11 14.5 "
                      u"L 15.5 9.5"},
    {u"warning", u"M 12 3.5 L 21.5 20 L 2.5 20 Z M 12 9.5 L 12 14 F E 12 17 1.2 1.2"},
    // A page with its corner folded and two lines of text.
    {u"document", u"M 6 3 L 14 3 L 19 8 L 19 21 L 6 21 Z M 14 3 L 14 8 L 19 8 M 9 12.5 L 16 12.5 M 9 16.5 L 16 16.5"},
    // A shield with a keyhole.
    {u"privacyShield",
     u"M 12 3 L 19 6 L 19 11 C 19 15.5 16 19 12 21 C 8 19 5 15.5 5 11 L 5 6 Z F E 12 10 1.7 1.7 U 11.2 11 1.6 4.5 0.6 0.6"},
    // A judge's hammer over its block.
    {u"gavel", u"M 6.5 7.5 L 11.5 2.5 L 15.5 6.5 L 10.5 11.5 Z M 13 9 L 20.5 16.5 M 4 21 L 14 21"},
    // A rosette with an exclamation mark.
    {u"newRelease",
     u"M 12 2.5 L 14.91 4.98 L 18.72 5.28 L 19.02 9.09 L 21.5 12 L 19.02 14.91 L 18.72 18.72 L 14.91 19.02 L 12 21.5 L 9.09 19.02 L 5.28 18.72 L 4.98 14.91 L 2.5 12 L 4.98 9.09 L 5.28 5.28 L 9.09 4.98 Z M 12 7.5 L 12 12.5 F E 12 15.8 1.1 1.1"},
    // Three lines of a list and a check mark.
    {u"playlistCheck", u"M 3 6 L 15 6 M 3 11 L 15 11 M 3 16 L 10 16 M 13 16.5 L 15.5 19 L 21 13.5"},
    // A screen on its stand beside a phone.
    {u"devices", u"M 4 16 L 4 5.5 L 19 5.5 M 2 19 L 13 19 U 15.5 9 6 10 1.5 1.5"},
    // A phone with a small padlock on its screen.
    {u"phoneLock", u"U 6.5 2.5 11 19 2 2 M 10.5 18.5 L 13.5 18.5 M 10.5 11 L 10.5 9.5 A 10.5 8 3 3 180 -180 "
                   u"L 13.5 11 F U 9.5 11 5 4 1 1"},
    // help page
    // A till receipt with a torn lower edge and three lines.
    {u"receipt", u"M 6 3 L 18 3 L 18 21 L 16 19.5 L 14 21 L 12 19.5 L 10 21 L 8 19.5 L 6 21 Z M 9 8 L 15 8 M 9 12 "
                 u"L 15 12 M 9 16 L 13 16"},
    // Two sheets, the front one whole and the back one showing at its corner.
    {u"contentCopy", u"U 9 8 11 13 2 2 M 5 16 L 5 5 Q 5 3 7 3 L 15 3"},
    // Three dots joined by two lines.
    {u"share", u"M 8.2 10.9 L 15.8 7.1 M 8.2 13.1 L 15.8 16.9 F E 18 6 2.6 2.6 E 6 12 2.6 2.6 E 18 18 2.6 2.6"},
    // A speech bubble holding a question mark.
    {u"quiz", u"M 4 5 L 20 5 L 20 17 L 10 17 L 5.5 20.5 L 5.5 17 L 4 17 Z M 9.8 9.2 Q 9.8 7.6 12 7.6 Q 14.2 7.6 "
              u"14.2 9.2 Q 14.2 10.4 12 11.4 L 12 12.3 F E 12 14.6 1 1"},
    // The help page's contact card: a lifebuoy (support); the card also
    // draws supportAgent and qrCode.
    {u"support", u"E 12 12 9 9 E 12 12 4 4 M 5.6 5.6 L 9.2 9.2 M 14.8 14.8 L 18.4 18.4 M 18.4 5.6 L 14.8 9.2 "
                 u"M 9.2 14.8 L 5.6 18.4"},
};

const IconRow *rowOf(QStringView name)
{
    for (const IconRow &row : kIcons)
        if (row.name == name)
            return &row;
    return nullptr;
}

std::optional<KitIconShape> readShape(const IconRow &row)
{
    const auto paths = readIconPath(row.path);
    if (const auto *error = std::get_if<IconPathError>(&paths)) {
        qWarning("KitIcon: the path of \"%s\" is wrong at %lld: %s", qPrintable(row.name.toString()),
                 qlonglong(error->position), qPrintable(error->message));
        return std::nullopt;
    }
    const auto &read = std::get<IconPaths>(paths);
    return KitIconShape{read.stroke, read.fill, row.mirrored};
}

} // namespace

const KitIconShape *kitIconShape(QStringView name)
{
    // Each icon is read when it is first drawn, once (a wrong text is
    // reported once); the shapes stay where they are for the process.
    struct Slot {
        bool read = false;
        std::optional<KitIconShape> shape;
    };
    static std::array<Slot, std::size(kIcons)> cache;
    const IconRow *row = rowOf(name);
    if (!row)
        return nullptr;
    Slot &slot = cache[size_t(row - kIcons)];
    if (!slot.read) {
        slot.shape = readShape(*row);
        slot.read = true;
    }
    return slot.shape ? &*slot.shape : nullptr;
}

QStringList kitIconNames()
{
    QStringList names;
    names.reserve(qsizetype(std::size(kIcons)));
    for (const IconRow &row : kIcons)
        names.append(row.name.toString());
    return names;
}

QStringView kitIconPathText(QStringView name)
{
    const IconRow *row = rowOf(name);
    return row ? row->path : QStringView();
}

} // namespace torvel
