#include "tests/fuzz/model-document/document_fuzz_entry.h"

#include <cstdlib>
#include <string_view>

#include "browser/model/archive.h"
#include "browser/model/document_format.h"
#include "browser/model/ipv4.h"

namespace pellix::fuzz {

int fuzzDocumentInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    DocumentLoad loaded = loadDocument(bytes);
    if (loaded.ok) {
        // Whatever loads must save and load again.
        const std::string again = saveDocument(loaded.document);
        if (!loadDocument(again).ok)
            std::abort();
    } else if (loaded.error.empty() || !loaded.document.groups.empty()) {
        std::abort();
    }
    ClipboardRead clip = readClipboardBlock(bytes);
    if (!clip.ok && !clip.items.empty())
        std::abort();
    return 0;
}

std::string documentSeed()
{
    DocumentModel doc = newDocument();
    CQServerGroup& g = *doc.groups.front();
    g.includeQuake = {{ipFromOctets(10, 0, 0, 1), 26000, ""}, {0, 26001, "quake.example.org"}};
    g.includeQuakeWorld = {{ipFromOctets(10, 0, 0, 2), 27500, "qw"}};
    for (int i = 0; i < 2; ++i) {
        CQServer* s =
            g.addAddress(ipFromOctets(192, 168, 0, static_cast<std::uint8_t>(i + 1)), 27500, true, kQuakeWorld);
        s->name = "server";
        s->map = "dm6";
        s->ping = 20 + i;
        s->rules.set("needpass", "1");
        s->rules.set("*gamedir", "qw");
        auto p = std::make_unique<CQPlayer>();
        p->name = "player";
        p->skin = "base";
        p->ping = i * 30;
        s->playerList.push_back(std::move(p));
    }
    return saveDocument(doc);
}

}  // namespace pellix::fuzz
