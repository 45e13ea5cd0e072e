// The cache of textures loaded from files: entries keyed by path, quality and
// type, reference-counted, reloaded when their file or the size limit changes.

#include <iostream>

#include "qvsdk/utils/file_stats.h"
#include "qvsdk/utils/qv_assert.h"
#include "qvsdk/utils/strings.h"
#include "src/renderer/texture_manager.h"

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
        if (over || shrunk)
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
    if (qvsdk::string_lower(path.extension()) == "dds")
        return LoadDds(path, quality, imageSize, textureSize, depth);
    if (quality != texture_uncompressed) {
        // The path without its extension, keeping the dot.
        std::string base = path.to_string();
        base.resize(base.size() - path.extension().size());
        for (const char* extension : {"dds", "DDS"}) {
            if (const GLuint texture = LoadDds(qvsdk::file_path(base + extension), quality, imageSize,
                                               textureSize, depth))
                return texture;
        }
    }
    return LoadFile(path, quality, type, imageSize, textureSize);
}
