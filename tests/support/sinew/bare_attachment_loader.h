#pragma once
// An attachment loader that makes every kind without an atlas, for converting skeleton files.

struct snAttachmentLoader;

namespace gx::test {

/** A loader whose regions and meshes have no image; dispose it with snAttachmentLoader_dispose. */
snAttachmentLoader* createBareAttachmentLoader();

} // namespace gx::test
