// pinbounce_icon: writes the game's icons for the web app's manifest as PNGs.
//
//   pinbounce_icon DIR    writes DIR/icon-192.png, DIR/icon-512.png and DIR/icon-maskable-512.png
//
// The web build runs it as a host tool and puts the pictures into its site.
#include <string>

#include "app/icon/IconPainter.h"
#include "pb/core/Log.h"
#include "pb/render/Screenshot.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        pb::log::error("usage: pinbounce_icon DIR");
        return 2;
    }
    const std::string dir = argv[1];
    struct Icon {
        const char* name;
        int size;
        icon::IconShape shape;
    };
    const Icon icons[] = {{"icon-192.png", 192, icon::IconShape::Any},
                          {"icon-512.png", 512, icon::IconShape::Any},
                          {"icon-maskable-512.png", 512, icon::IconShape::Maskable}};
    for (const Icon& i : icons)
        if (!pb::savePicture(icon::paintIcon(i.size, i.shape), dir + "/" + i.name)) return 1;
    return 0;
}
