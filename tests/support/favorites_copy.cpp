// Another copy of the program as far as the favourites go: the launcher's tests start it to
// star or unstar a tool from another process.
//   favorites_copy ROOT on|off ID KNOWN…   sets the star of ID, keeping the KNOWN identifiers
//                                          only, and writes the file's favourites, one a line
#include "store/app_paths.h"
#include "store/data_file.h"
#include "store/favorites.h"

#include <QStringList>

#include <cstdio>
#include <string_view>

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    init_paths(std::filesystem::path(argv[1]));
    const Star star = std::string_view(argv[2]) == "on" ? Star::On : Star::Off;
    QStringList known;
    for (int i = 4; i < argc; ++i)
        known.append(QString::fromUtf8(argv[i]));
    try {
        for (const QString &id : set_favorite(QString::fromUtf8(argv[3]), star, known))
            std::printf("%s\n", id.toUtf8().constData());
    } catch (const store::StoreError &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
