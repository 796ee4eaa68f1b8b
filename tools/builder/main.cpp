// The sample-game builder: turns the readable sources in media/ into the
// bundle the game reads (Media/ under the output folder), or draws the
// game's icons for desktops.
//     rux-builder MEDIA_DIR BUNDLE_DIR [FONT_DIR]
//     rux-builder --icons ICON_DIR NAME
#include "builder/Bundle.h"
#include "builder/Icons.h"
#include "builder/SourceError.h"

#include <exception>
#include <iostream>
#include <string>

namespace {

int Usage(char const* program)
{
    std::cerr << "usage: " << program << " MEDIA_DIR BUNDLE_DIR [FONT_DIR]\n"
              << "       " << program << " --icons ICON_DIR NAME\n";
    return 2;
}

void Build(int argc, char** argv)
{
    if (std::string(argv[1]) == "--icons") {
        Builder::WriteIcons(argv[2], argv[3]);
        return;
    }
    Builder::BundleOptions options;
    options.mediaDir = argv[1];
    options.bundleDir = argv[2];
    if (argc == 4) {
        options.fontDir = argv[3];
    }
    Builder::BuildBundle(options);
}

} // namespace

int main(int argc, char** argv)
{
    bool const icons = argc > 1 && std::string(argv[1]) == "--icons";
    if (icons ? argc != 4 : argc < 3 || argc > 4) {
        return Usage(argv[0]);
    }
    try {
        Build(argc, argv);
    } catch (Builder::SourceError const& e) {
        std::cerr << e.what() << "\n";
        return 1;
    } catch (std::exception const& e) {
        std::cerr << "rux-builder: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
