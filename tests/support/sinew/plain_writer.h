#pragma once
// Writes skeleton data in the plain binary form, with the nonessential fields (mesh edges and sizes), so the JSON
// fixtures have binary twins made at test time.

#include <string>
#include <vector>

struct snSkeletonData;

namespace gx::test {

/** The plain binary form of data (read at scale 1). Bézier curves are written from their samples. */
std::vector<unsigned char> writePlainSkeleton(const snSkeletonData* data);

/** Reads a JSON skeleton text without an atlas and writes its plain binary form; empty with error set on failure. */
std::vector<unsigned char> plainSkeletonFromJson(const std::string& json, std::string* error);

} // namespace gx::test
