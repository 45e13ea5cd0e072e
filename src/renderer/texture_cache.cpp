// The cache of textures loaded from files: entries keyed by path, quality and
// type, reference-counted, reloaded when their file or the size limit changes.

#include <iostream>
#include <string>
#include <vector>

#include "qvsdk/utils/file_stats.h"
#include "qvsdk/utils/qv_assert.h"
#include "qvsdk/utils/strings.h"
#include "src/renderer/texture_manager.h"

namespace {

// The names of a DDS file standing beside an image: its path with the
// extension "dds", then "DDS".
std::vector<qvsdk::file_path> DdsBeside(const qvsdk::file_path& image)
{
    // The path without its extension, keeping the dot.
    std::string base = image.to_string();
    base.resize(base.size() - image.extension().size());
    return {qvsdk::file_path(base + "dds"), qvsdk::file_path(base + "DDS")};
}

bool IsDds(const qvsdk::file_path& path)
{
    return qvsdk::string_lower(path.extension()) == "dds";
}

}  // namespace

std::string TextureManager::CacheKey(const qvsdk::file_path& path, texture_quality quality, texture_type type)
{
    return path.to_string() + qvsdk::string_format("_%d_%d", static_cast<int>(quality), static_cast<int>(type));
}

texture_ref* TextureManager::LoadTextureFromFile(const qvsdk::file_path& path, texture_quality quality,
                                                 texture_type type)
{
    if (path.native().empty())
        return nullptr;

    const std::string key = CacheKey(path, quality, type);
    auto found = textures.find(key);
    // A texture cached at quality 0, then 1, serves a request of another.
    if (found == textures.end() && quality != texture_uncompressed)
        found = textures.find(CacheKey(path, texture_uncompressed, type));
    if (found == textures.end() && quality != texture_compressed)
        found = textures.find(CacheKey(path, texture_compressed, type));
    if (found != textures.end()) {
        texture_ref& ref = *found->second;
        CheckUpdate(ref);
        ++ref.references;
        return &ref;
    }

    auto ref = std::make_unique<texture_ref>();
    ref->texture = LoadTexture(path, quality, type, ref->imageSize, ref->textureSize, ref->depth);
    if (ref->texture == 0)
        return nullptr;
    ref->path = path;
    ref->quality = quality;
    ref->type = type;
    ref->modified = qvsdk::file_stats(path).modification_time;
    ref->references = 1;
    std::unique_ptr<texture_ref>& slot = textures[key];
    if (slot)
        glDeleteTextures(1, &slot->texture);
    slot = std::move(ref);
    return slot.get();
}

void TextureManager::UnloadTexture(texture_ref* ref)
{
    if (!ref)
        return;
    // The entry is found by its address, never read before: one given back
    // too often is already freed.
    auto it = textures.begin();
    while (it != textures.end() && it->second.get() != ref)
        ++it;
    if (it == textures.end()) {
        std::cerr << "texture released more often than it was loaded\n";
        QV_ASSERT(it != textures.end());
        return;
    }
    if (--ref->references > 0)
        return;
    glDeleteTextures(1, &ref->texture);
    textures.erase(it);
}

void TextureManager::ReloadTexture(texture_ref& ref)
{
    qvsdk::_vec2<int> imageSize;
    qvsdk::_vec2<int> textureSize;
    unsigned depth = 1;
    const GLuint texture = LoadTexture(ref.path, ref.quality, ref.type, imageSize, textureSize, depth);
    // Not tried again until the file changes once more.
    ref.modified = qvsdk::file_stats(ref.path).modification_time;
    // A file that no longer loads leaves the entry its texture: the name it
    // holds stays valid until a new texture takes its place.
    if (texture == 0)
        return;
    glDeleteTextures(1, &ref.texture);
    ref.texture = texture;
    ref.imageSize = imageSize;
    ref.textureSize = textureSize;
    ref.depth = depth;
}

void TextureManager::ReloadTexture(const qvsdk::file_path& path)
{
    for (auto& entry : textures) {
        if (entry.second->path.native() == path.native())
            ReloadTexture(*entry.second);
    }
}

void TextureManager::CheckUpdate(texture_ref& ref)
{
    if (qvsdk::file_stats(ref.path).modification_time != ref.modified)
        ReloadTexture(qvsdk::file_path(ref.path));
}

bool TextureManager::DdsBesideServes(const texture_ref& ref)
{
    if (ref.quality == texture_uncompressed || IsDds(ref.path))
        return false;
    for (const qvsdk::file_path& beside : DdsBeside(ref.path)) {
        const qvsdk::file_stats stats(beside);
        if (stats.exists && stats.kind == qvsdk::file_stats::kind_file)
            return true;
    }
    return false;
}

void TextureManager::SetSizeLimit(const qvsdk::_vec2<int>& limit)
{
    if (limit.x == sizeLimit.x && limit.y == sizeLimit.y)
        return;
    sizeLimit = limit;
    for (auto& entry : textures) {
        texture_ref& ref = *entry.second;
        if (ref.quality == texture_small)
            continue;
        const bool over = limit.x < ref.imageSize.x || limit.y < ref.imageSize.y;
        // A texture shrunk before may now be larger.
        const bool shrunk = ref.textureSize.x != ref.imageSize.x || ref.textureSize.y != ref.imageSize.y;
        // The DDS file beside an image may have had no level within the old
        // limit (the image stood in for it) and have one within the new, or the
        // other way round: which file the entry holds is not told by its sizes.
        if (over || shrunk || DdsBesideServes(ref))
            ReloadTexture(ref);
    }
}

qvsdk::_vec2<int> TextureManager::LimitFor(texture_quality quality) const
{
    return quality == texture_small ? qvsdk::_vec2<int>{512, 512} : sizeLimit;
}

GLuint TextureManager::LoadTexture(const qvsdk::file_path& path, texture_quality quality, texture_type type,
                                   qvsdk::_vec2<int>& imageSize, qvsdk::_vec2<int>& textureSize,
                                   unsigned& depth)
{
    imageSize = {0, 0};
    textureSize = {0, 0};
    depth = 1;
    if (IsDds(path))
        return LoadDds(path, quality, imageSize, textureSize, depth);
    if (quality != texture_uncompressed) {
        for (const qvsdk::file_path& beside : DdsBeside(path)) {
            if (const GLuint texture = LoadDds(beside, quality, imageSize, textureSize, depth))
                return texture;
        }
    }
    return LoadFile(path, quality, type, imageSize, textureSize);
}
