// The sample-game builder: turns the readable sources in media/ into the
// bundle the game reads (Media/ under the output folder).
//     rux-builder MEDIA_DIR BUNDLE_DIR [FONT_DIR]
#include "builder/Bundle.h"
#include "builder/SourceError.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: " << argv[0] << " MEDIA_DIR BUNDLE_DIR [FONT_DIR]\n";
        return 2;
    }
    Builder::BundleOptions options;
    options.mediaDir = argv[1];
    options.bundleDir = argv[2];
    if (argc == 4) {
        options.fontDir = argv[3];
    }
    try {
        Builder::BuildBundle(options);
    } catch (Builder::SourceError const& e) {
        std::cerr << e.what() << "\n";
        return 1;
    } catch (std::exception const& e) {
        std::cerr << "rux-builder: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
