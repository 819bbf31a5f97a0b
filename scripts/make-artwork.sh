#!/usr/bin/env bash
# Draws the pictures in assets/ from nothing but ImageMagick and the DejaVu fonts:
#   loading.gif   32 x 32 animated spinner, 9 frames, 256-colour global palette, endless loop
#   qLp-Logo.jpg  148 x 32 logo of the installation page (baseline JFIF, 3 components)
#   banner.jpg    450 x 200 banner of the main window
#   icon/quillpack.svg and icon/quillpack-<size>.png   the program's icon for the desktop
# Needs Debian's imagemagick, fonts-dejavu-core and librsvg2-bin (ImageMagick's SVG reader). The results are committed; rerun this only
# to change the artwork (the installer's code block follows the pictures' sizes at build time).
set -euo pipefail
cd "$(dirname "$0")/.."

# The Debian binary itself: a `convert` earlier on PATH may be something else.
convert=""
for candidate in /usr/bin/convert-im6.q16 /usr/bin/convert /usr/bin/magick; do
    if [[ -x $candidate ]] && "$candidate" -version 2>/dev/null | grep -q ImageMagick; then
        convert=$candidate
        break
    fi
done
[[ -n $convert ]] || { echo "make-artwork.sh: install Debian's imagemagick" >&2; exit 1; }

fonts=/usr/share/fonts/truetype/dejavu
title_font=$fonts/DejaVuSerif-BoldItalic.ttf
text_font=$fonts/DejaVuSans.ttf
for font in "$title_font" "$text_font"; do
    [[ -f $font ]] || { echo "make-artwork.sh: missing $font (fonts-dejavu-core)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p assets

# Spinner: nine dots on a ring, the brightest leading, fading behind; each frame turns the
# ring by one dot (40 degrees), so the ninth frame leads back into the first.
colours=("#0b3d91" "#145aa8" "#1f76bd" "#2f90cf" "#4aa6dc" "#6db9e5" "#93cced" "#b9def4" "#dcedf9")
frames=()
for frame in $(seq 0 8); do
    draw=()
    for dot in $(seq 0 8); do
        read -r x y < <(awk -v k="$(( (frame - dot + 9) % 9 ))" 'BEGIN {
            a = (k * 40 - 90) * atan2(0, -1) / 180
            printf "%.2f %.2f\n", 16 + 11 * cos(a), 16 + 11 * sin(a) }')
        r=$(awk -v d="$dot" 'BEGIN { printf "%.2f", 3.4 - d * 0.22 }')
        edge=$(awk -v x="$x" -v r="$r" 'BEGIN { printf "%.2f", x + r }')
        draw+=(-fill "${colours[dot]}" -draw "circle $x,$y $edge,$y")
    done
    "$convert" -size 32x32 xc:white "${draw[@]}" "$work/frame$frame.png"
    frames+=("$work/frame$frame.png")
done
# +map gives every frame the one shared (global) palette; the antialiased edges bring the
# colour count well past 128, so the palette is written with all 256 entries.
"$convert" -delay 9 -loop 0 "${frames[@]}" -colors 256 +map -dispose none assets/loading.gif

# Logo: the name in a bold serif italic on an ink-blue gradient, with a thin light rule.
"$convert" -size 148x32 gradient:"#0b3d91"-"#2f90cf" -rotate -90 -resize 148x32! \
    -fill "#dcedf9" -draw "rectangle 0,29 147,30" \
    -font "$title_font" -pointsize 21 -fill "#06214d" -annotate +13+24 "Quillpack" \
    -fill white -annotate +12+23 "Quillpack" \
    -type TrueColor -colorspace sRGB -interlace none -quality 92 -strip \
    "$work/logo.jpg"
mv "$work/logo.jpg" assets/qLp-Logo.jpg

# Banner: the name as a logo, a quill-like stroke under it, and the slogan.
"$convert" -size 200x450 gradient:"#06214d"-"#2f90cf" -rotate -90 \
    -fill none -stroke "#93cced" -strokewidth 3 \
    -draw "bezier 60,128 160,112 290,138 392,118" \
    -stroke none \
    -font "$title_font" -pointsize 64 -fill "#03122b" -annotate +62+104 "Quillpack" \
    -fill white -annotate +59+101 "Quillpack" \
    -font "$text_font" -pointsize 19 -fill "#dcedf9" -gravity south \
    -annotate +0+34 "One file. Every file. Installed." \
    -type TrueColor -colorspace sRGB -interlace none -quality 90 -strip \
    "$work/banner.jpg"
mv "$work/banner.jpg" assets/banner.jpg

# Icon: a written page and a quill on the ink-blue tile of the logo. The SVG is the artwork;
# the PNG sizes are drawn from it for desktops that want bitmaps.
command -v rsvg-convert >/dev/null ||
    { echo "make-artwork.sh: ImageMagick reads SVG through rsvg-convert (librsvg2-bin)" >&2; exit 1; }
mkdir -p assets/icon
cat >assets/icon/quillpack.svg <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <linearGradient id="ink" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#2f90cf"/>
      <stop offset="1" stop-color="#0b3d91"/>
    </linearGradient>
  </defs>
  <rect x="8" y="8" width="240" height="240" rx="44" fill="url(#ink)"/>
  <path d="M64 44h92l36 36v132H64z" fill="#ffffff"/>
  <path d="M156 44v36h36z" fill="#b9def4"/>
  <path d="M84 120h64M84 144h80M84 168h52" stroke="#93cced" stroke-width="10"
        stroke-linecap="round"/>
  <path d="M92 212C112 150 160 86 226 30C212 104 168 170 104 204z" fill="#dcedf9"
        stroke="#06214d" stroke-width="6" stroke-linejoin="round"/>
  <path d="M92 212L196 68" stroke="#06214d" stroke-width="6" stroke-linecap="round"/>
</svg>
SVG
icon_sizes=(16 22 24 32 48 64 128 256)
for size in "${icon_sizes[@]}"; do
    "$convert" -background none -density 384 assets/icon/quillpack.svg -resize "${size}x${size}" \
        -strip "PNG32:$work/icon.png"
    mv "$work/icon.png" "assets/icon/quillpack-$size.png"
done

ls -l assets/loading.gif assets/qLp-Logo.jpg assets/banner.jpg assets/icon
