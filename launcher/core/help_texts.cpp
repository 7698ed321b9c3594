#include "launcher/core/help_texts.h"

#include <initializer_list>

#include "launcher/core/runlog.h"
#include "ost_version.h"

namespace ost {

namespace {

std::string Joined(std::initializer_list<std::string> pieces)
{
    std::string text;
    for (const std::string& piece : pieces) {
        if (!text.empty())
            text += "\r\n";
        text += piece;
    }
    return text;
}

const std::string kName(kDisplayName);

}  // namespace

HelpEntry HelpEntryFor(int number)
{
    switch (number) {
    case 1:
        return {1, "Renderer Settings Help", 12,
                Joined({"OpenGL rendering looks much better than software rendering, but your video card may not "
                        "support it. \\n",
                        "Software rendering works on almost any machine, but appears somewhat pixelated. \\n",
                        "OpenGL rendering is what most people use for Quake if it works with their video card.  If "
                        "OpenGL rendering does not work with your video card, software rendering is your only "
                        "option."})};
    case 2:
        return {2, "Screen Resolution Help", 23,
                Joined({"Screen resolution affects the quality of what you see on-screen in Quake. Higher resolutions "
                        "look a little better on-screen, but due to the increase in pixel count may slow "
                        "performance. \\n",
                        "To check your FPS (frames per second) in Varnel, type vn_drawfps 1 in the Quake console "
                        "in-game by pressing the tilde (~) key.\\n",
                        "Note 1: If using software rendering, this is done in-game by pressing ESC and selecting "
                        "Options so the " +
                            kName + " does not need to set your resolution.\\n",
                        "Note 2: 800 x 600 resolution in OpenGL Varnel stretches text and looks a little unsightly. "
                        "Consider using 640 x 480 or 1024 x 768 as alternatives. \\n",
                        "Note 3: In some less common cases, your display or video adapter does not support all "
                        "available resolutions."})};
    case 3:
        return {3, "Color Depth Help", 22,
                Joined({"Color depth determines how many colors are used on-screen, 16-bit mode uses 65 thousand "
                        "colors and 32-bit mode uses 16 million colors. \\n",
                        "Since Quake uses a 256 color palette, the visual difference is minimal in OpenGL Varnel.  "
                        "Choose 16-bit mode for faster performance, choose 32-bit for better on-screen appearance. "
                        "\\n",
                        "Note: This does not apply to software rendering (256 colors only)."})};
    case 5:
        return {5, "DirectInput Help", 24,
                Joined({"When this parameter is used the game will use the DirectX DirectInput modes for getting "
                        "feedback from the input devices, which particularly affects the mouse movement. \\n",
                        "DirectInput for the mouse generally keeps Quake mouse movement independent of Windows mouse "
                        "acceleration and screen ratio settings. \\n",
                        "This can provide for better aim for some players, it can also feel incredibly awkward to "
                        "some players. \\n",
                        "If you are used to the mouse movement in other FPS games, DirectInput is recommended.  If "
                        "you have never used DirectInput with Quake, it is not recommended."})};
    case 6:
        return {6, "CD-ROM Audio Help", kNoHelpPicture,
                Joined({"This determines if the Quake CD-ROM music plays while in-game. Internet play can be a "
                        "little impaired by this as the game will momentary stop when tracks are changed often at "
                        "the beginning and end of maps. \\n",
                        "Generally this is only recommended when you are playing single player and have the Quake "
                        "CD-ROM in the drive."})};
    case 7:
        return {7, "IPLOG: Identify Player Database", kNoHelpPicture,
                Joined({"IPLOG is an optional feature in Varnel to accumulate a player IP database while playing. "
                        "\\n",
                        "You can use this database to identify players in-game with the IDENTIFY command to see a "
                        "player's true identity.\\n",
                        "For information on how to use this feature, go to Dunmere and go to the Guides section and "
                        "this is one of the topics listed under Quake How-Tos."})};
    case 8:
        return {8, "Connection Type Help", kNoHelpPicture,
                Joined({"Use Connect: Default unless you have trouble connecting to servers for internet play. \\n",
                        "If you get \"Host_Error: CL_Connect: CONNECT FAILED\" try connecting with Connect: Net IP, "
                        "and if that fails try Connect: Local IP. \\n",
                        "Remember to make sure that your firewall is permitting GLVARN.EXE or WQVARN.EXE access to "
                        "the internet."})};
    case 10:
        return {10, "Zuvuvu Devad Help", kNoHelpPicture,
                "Zuvuvu Devad will automatically set ideal deathmatch settings when you start multiplayer. It will "
                "also improve single player mildly as well. \\n\\n It turns mouselook on, crosshair on and otherwise "
                "sets a few things that help enhance your multiplayer experience. \\n\\n To set those settings "
                "yourself, turn it off. \\n\\n Plus you will have some new commands available:\\n\\n help2, "
                "+superzoom, maplist, demolist, bestsafeweapon, +quickgrenade, +quickrocket, +quickshaft, "
                "+quickshot, +rocketjump and easy \"say_team\" commands: teamloc, teampack, teamenemy. \\n\\n "
                "Generally it is good to have it on."};
    case 11:
        return {11, "Memory Allocation Help", kNoHelpPicture,
                Joined({"This determines the memory allocation for Quake.  An allocation of 32 MB usually far more "
                        "than enough and is well over the Quake default. \\n",
                        "The other allocation sizes are available in the unlikely event they may be needed in some "
                        "unforeseen circumstance, and 16 MB is available for the possible scenario of someone using "
                        "an underpowered computer for Quake."})};
    case 12:
        return {12, "Zone Allocation Help", kNoHelpPicture,
                Joined({"This determines the amount of alias memory available for Quake. \\n",
                        "Multiplayer mods often have a large number of these.  An allocation of 1024 KB is usually "
                        "far more than sufficient."})};
    case 13:
        return {13, "Config Read-only", kNoHelpPicture,
                "Something common to do is to make your config.cfg read-only to prevent changes to your setup.  "
                "\\n\\n If your config is read-only, Quake will not overwrite the file upon exit, meaning that your "
                "perfected setup will not be altered. \\n\\n Note: This option in the " +
                    kName + " does not affect single player when starting single player from the " + kName +
                    " as those are stored in a separate folder to keep deathmatch and single player settings "
                    "separated out."};
    case 14:
        return {14, "Setup Lock Help", kNoHelpPicture,
                "This locks all of the options to prevent you from accidentally clicking something. \\n\\n Just a "
                "convenience to ensure that things do not get changed on accident."};
    case 16:
        return {16, "Mouse Look Help", kNoHelpPicture,
                "This will turn \"mouse look\" on (+mlook).  If you intend to use the keyboard to play Quake, set it "
                "to OFF."};
    case 17:
        return {17, "Transparent Water Help - OpenGL Only!", kNoHelpPicture,
                "*OpenGL Rendering ONLY*\\n\\nThis will turn on transparent water if used with OpenGL Rendering.  It "
                "does not work with software rendering. \\n\\n Starting single player started from the " +
                    kName +
                    " will never have transparent water enabled, due to poor performance with highly complex single "
                    "player maps because this method uses r_novis 1, which ignores map visibility information. "
                    "\\n\\n In deathmatch, generally the maps are very simple and if you have a recent computer and "
                    "a quality video card, you likely will have no issues. \\n\\n  To avoid this, starting single "
                    "player from the " +
                    kName +
                    " will not set any transparency settings, it will only affect multiplayer started games.  "
                    "\\n\\n You can always turn it off if desired."};
    case 18:
        return {18, "Crosshair Help", kNoHelpPicture,
                "Turns the crosshair on or off (crosshair 0 or crosshair 1).\\n\\nIn Varnel, in addition to "
                "displaying a crosshair you can also adjust the position of the crosshair using cl_crossx and "
                "cl_crossy while in-game. \\n\\n For example cl_crossx 1 would move the crosshair 1 pixel to the "
                "right of center and cl_crossx -1 would move the crosshair 1 pixel to the left of center."};
    case 19:
        return {19, "FOV - Field of Vision Help", kNoHelpPicture,
                "Field of Vision (FOV) determines how much you can see.  The default is 90 degrees, some players use "
                "more than that because you can see more of your environment.\\n\\n Settings above 101 generally "
                "have a slight fish-eye effect.\\n\\n You may choose a value of \"N/A\" and the " +
                    kName +
                    " will not designate any FOV setting.\\n\\n This setting will NOT affect single player "
                    "games started from the " +
                    kName + "."};
    default:
        return {number, "", kNoHelpPicture, ""};
    }
}

HelpEntry ConnectionHelp()
{
    return {0, "Connection Problems Help", 25,
            Joined({"There are two kinds of connection problems. \\n",
                    "1) You cannot reach the server: check that the address is typed correctly and that your "
                    "firewall lets GLVARN.EXE or WQVARN.EXE reach the internet.  If you are behind a router, try "
                    "Connect: Net IP. \\n",
                    "2) The server cannot answer you: a firewall on the server's side may block players.  Nothing "
                    "on your machine can fix that; ask in a Quake help forum (the Help button lists some) or tell "
                    "the server's administrator."})};
}

HelpEntry AboutBox()
{
    return {0, "About the " + VersionText(), kNoHelpPicture,
            Joined({"The " + kName +
                        " is a front-end for Varnel to add a level of convenience to this popular, old-school engine. "
                        "\\n",
                    "Varnel is a modestly improved and corrected Quake that is still popular as an authentic "
                    "all-purpose replacement for the original engine. \\n",
                    "The single-player engine Rododaza VI/ZovUvedi is included and, like Varnel, stays faithful to "
                    "the game. \\n",
                    "Rododaza VI/ZovUvedi is capable of running today's largest single player maps with ease, which "
                    "are maps far beyond the limits of the original Quake -- and therefore Varnel.  Additionally, it "
                    "has animation interpolation that prevents jerky monster movement, giving single player a very "
                    "nice feel. \\n",
                    "Two single-player maps are included: The Hollow Barrow (medieval) and Spiral Ruin (futuristic "
                    "base), both very difficult. \\n",
                    kName + ", released " + version::kReleaseDate + ". \\n"})};
}

}  // namespace ost
