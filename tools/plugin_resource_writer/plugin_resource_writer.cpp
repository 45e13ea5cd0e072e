// Writes the macOS plug-in bundle's resource file: a resource fork in its
// data-fork form holding the plug-in property list (type PiPL, id 16000),
// from the constants global setup reads, so the two always agree. Everything
// in the file is big-endian, as the host reads it on macOS.
//   plugin_resource_writer <output .rsrc>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "plugin_constants.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void Put32(Bytes& out, std::uint32_t value)
{
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFFu);
}

void PutCode(Bytes& out, const char* code)
{
    out.insert(out.end(), code, code + 4);
}

// A property: vendor, key, id 0, data length, then the data padded to words.
void Property(Bytes& out, const char* key, std::uint32_t length, Bytes data)
{
    PutCode(out, "8BIM");
    PutCode(out, key);
    Put32(out, 0);
    Put32(out, length);
    data.resize((data.size() + 3) / 4 * 4, 0);
    out.insert(out.end(), data.begin(), data.end());
}

// A length byte and the text, padded to words; the padded length.
void TextProperty(Bytes& out, const char* key, const std::string& text)
{
    Bytes data{static_cast<std::uint8_t>(text.size())};
    data.insert(data.end(), text.begin(), text.end());
    const auto length = static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
    Property(out, key, length, data);
}

Bytes Word(std::uint32_t value)
{
    Bytes data;
    Put32(data, value);
    return data;
}

Bytes PropertyList()
{
    Bytes pipl;
    Put16(pipl, 1);
    Put32(pipl, 0);
    Put32(pipl, 12);
    Property(pipl, "kind", 4, {'e', 'F', 'K', 'T'});
    TextProperty(pipl, "name", QV_PLUGIN_NAME);
    TextProperty(pipl, "catg", QV_PLUGIN_CATEGORY);
    // The macOS x86-64 entry point: its name and terminating zero.
    const std::string entry = "PluginMain";
    Bytes name(entry.begin(), entry.end());
    name.push_back(0);
    Property(pipl, "mi64", static_cast<std::uint32_t>((name.size() + 3) / 4 * 4), name);
    Property(pipl, "eVER", 4, Word(QV_PLUGIN_PACKED_VERSION));
    // Two 16-bit values each: the layout version 2.0 and the effect interface.
    Property(pipl, "ePVR", 4, {0, 2, 0, 0});
    Bytes interface;
    Put16(interface, QV_PLUGIN_INTERFACE_VERSION_MAJOR);
    Put16(interface, QV_PLUGIN_INTERFACE_VERSION_MINOR);
    Property(pipl, "eSVR", 4, interface);
    Property(pipl, "eINF", 2, {0, 0});
    Property(pipl, "eGLO", 4, Word(QV_PLUGIN_OUT_FLAGS));
    Property(pipl, "eGL2", 4, Word(QV_PLUGIN_OUT_FLAGS2));
    TextProperty(pipl, "eMNA", QV_PLUGIN_MATCH_NAME);
    Property(pipl, "aeFL", 4, Word(0));
    return pipl;
}

// The resource fork: a header, the data (each resource's length and bytes),
// and the map (a copy of the header, the type list, the reference list).
Bytes ResourceFork(const Bytes& resource)
{
    constexpr std::uint32_t data_offset = 256;
    Bytes data;
    Put32(data, static_cast<std::uint32_t>(resource.size()));
    data.insert(data.end(), resource.begin(), resource.end());
    const auto data_length = static_cast<std::uint32_t>(data.size());
    const std::uint32_t map_offset = data_offset + data_length;

    Bytes map;
    map.resize(16, 0);                // the header's copy, filled in below
    Put32(map, 0);                    // next map
    Put16(map, 0);                    // file reference
    Put16(map, 0);                    // attributes
    Put16(map, 28);                   // type list offset, from the map's start
    const std::size_t name_list_at = map.size();
    Put16(map, 0);                    // name list offset, filled in below
    Put16(map, 0);                    // types less one
    PutCode(map, "PiPL");
    Put16(map, 0);                    // resources of the type less one
    Put16(map, 2 + 8);                // its reference list, from the type list
    Put16(map, 16000);                // id
    Put16(map, 0xFFFF);               // no name
    map.push_back(0);                 // attributes
    map.push_back(0);                 // data offset (24 bits), from the data
    map.push_back(0);
    map.push_back(0);
    Put32(map, 0);                    // handle
    const auto map_length = static_cast<std::uint32_t>(map.size());
    map[name_list_at] = static_cast<std::uint8_t>(map_length >> 8);
    map[name_list_at + 1] = static_cast<std::uint8_t>(map_length);

    Bytes header;
    Put32(header, data_offset);
    Put32(header, map_offset);
    Put32(header, data_length);
    Put32(header, map_length);
    std::memcpy(map.data(), header.data(), header.size());

    Bytes file = header;
    file.resize(data_offset, 0);
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), map.begin(), map.end());
    return file;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: plugin_resource_writer <output .rsrc>\n";
        return 2;
    }
    const Bytes file = ResourceFork(PropertyList());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
