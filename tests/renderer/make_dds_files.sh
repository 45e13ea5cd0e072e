#!/usr/bin/env bash
# Makes the DDS files of the texture-file tests with ImageMagick, an encoder
# and decoder independent of ours, and that tool's own decoding of every level
# of each file as 8-bit RGBA:
#   <format>_<mips|flat>.dds       DXT1, DXT3 or DXT5 of a 64 by 32 picture
#   <format>_<mips|flat>_<n>.rgba  level n decoded by ImageMagick
#   large.dds                      DXT1 of 1024 by 1024 with every level
# ImageMagick decodes only the first level of a file, so each further level is
# cut out into a file of its own (the header with that level's size). It
# writes no DXT3 (asked for one, it writes DXT5): the DXT3 files are its DXT5
# files with each block's alpha written out as the explicit four bits of DXT3,
# and decoded by ImageMagick like the others.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
rm -f ./*.dds ./*.rgba ./*.png

# Colour that changes everywhere, and alpha from clear at the left to opaque.
convert -size 64x32 -seed 7 plasma:red-blue \( -size 32x64 gradient:black-white -rotate 90 \) \
  -alpha off -compose copy_opacity -composite -depth 8 picture.png

field() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
put() {  # put <file> <offset> <32-bit value>, little-endian
  local v=$3
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $((v >> 8 & 255)) $((v >> 16 & 255)) $((v >> 24 & 255)))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# dxt3 <DXT5 file> <DXT3 file>: each 16-byte block's interpolated alpha as
# sixteen 4-bit values; the colour half stays.
dxt3() {
  perl -e '
    local $/; open(my $in, "<:raw", $ARGV[0]) or die; my $d = <$in>;
    my $out = substr($d, 0, 128); substr($out, 84, 4) = "DXT3";
    for (my $o = 128; $o + 16 <= length $d; $o += 16) {
      my ($a0, $a1) = unpack("CC", substr($d, $o, 2));
      my @p = ($a0, $a1);
      if ($a0 > $a1) { push @p, int(((7 - $_) * $a0 + $_ * $a1) / 7) for 1 .. 6; }
      else { push @p, int(((5 - $_) * $a0 + $_ * $a1) / 5) for 1 .. 4; push @p, 0, 255; }
      my @b = unpack("C6", substr($d, $o + 2, 6));
      my $bits = 0; $bits += $b[$_] * 2 ** (8 * $_) for 0 .. 5;
      my @n;
      for my $t (0 .. 15) {
        my $i = int($bits / 2 ** (3 * $t)) % 8;
        push @n, int(($p[$i] * 15 + 127) / 255);
      }
      $out .= pack("C8", map { $n[2 * $_] | $n[2 * $_ + 1] << 4 } 0 .. 7) . substr($d, $o + 8, 8);
    }
    open(my $o, ">:raw", $ARGV[1]) or die; print $o $out;' "$1" "$2"
}

for format in dxt1 dxt5 dxt3; do
  block=16
  [ $format = dxt1 ] && block=8
  for kind in mips flat; do
    name=${format}_${kind}
    mips=()
    [ $kind = flat ] && mips=(-define dds:mipmaps=0)
    if [ $format = dxt3 ]; then
      dxt3 dxt5_$kind.dds $name.dds
    else
      convert picture.png -define dds:compression=$format "${mips[@]}" $name.dds
    fi
    width=$(field $name.dds 16)
    height=$(field $name.dds 12)
    count=$(field $name.dds 28)
    [ "$count" -ge 1 ] || count=1
    offset=128
    for ((level = 0; level < count; level++)); do
      bytes=$(( (width + 3) / 4 * ((height + 3) / 4) * block ))
      head -c 128 $name.dds >level.dds
      put level.dds 12 "$height"
      put level.dds 16 "$width"
      put level.dds 28 1
      tail -c +$((offset + 1)) $name.dds | head -c $bytes >>level.dds
      convert level.dds -depth 8 rgba:${name}_${level}.rgba
      offset=$((offset + bytes))
      width=$(( width > 1 ? width / 2 : 1 ))
      height=$(( height > 1 ? height / 2 : 1 ))
    done
    rm -f level.dds
  done
done

convert -size 1024x1024 -seed 3 plasma: -define dds:compression=dxt1 large.dds
