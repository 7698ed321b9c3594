// Writes the start document the launcher hands to the browser: a new document with the
// default group and its sources (web lists and masters), so a first start shows real
// groups.
#include <cstdio>

#include "browser/model/document_format.h"
#include "platform/fs.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellix_make_start_document OUT.plx\n");
        return 2;
    }
    pellix::DocumentModel document = pellix::newDocument();
    if (pellix::saveDocumentFile(argv[1], document) != platform::kSuccess) {
        std::fprintf(stderr, "pellix_make_start_document: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
