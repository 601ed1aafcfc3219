#!/bin/sh
# Writes the seed corpus of the BMP fuzz target: small files of every header size, depth and
# compression the reader takes, made by ImageMagick (apt-get install imagemagick).
set -eu
out=$(dirname "$0")/fuzz_corpus/bmp
mkdir -p "$out"
cd "$out"
convert=/usr/bin/convert
$convert -size 5x3 xc:red -fill blue -draw "point 1,1" -type palette BMP3:p1_bmp3.bmp
$convert -size 5x3 plasma:fractal -seed 1 -colors 12 -type palette BMP2:p4_bmp2.bmp
$convert -size 5x3 plasma:fractal -seed 2 -colors 60 -type palette -compress none BMP:p8_bmp5.bmp
$convert -size 3x2 plasma:fractal -seed 3 -type truecolor BMP3:t24_bmp3.bmp
$convert -size 3x2 plasma:fractal -seed 4 -alpha off -type truecolor -define bmp:subtype=RGB565 BMP:t16_565.bmp
$convert -size 3x2 plasma:fractal -seed 5 -alpha off -type truecolor -define bmp:subtype=RGB555 BMP:t16_555.bmp
$convert -size 3x2 plasma:fractal -seed 6 -define bmp3:alpha=true -alpha on BMP3:t32_bmp3.bmp
$convert -size 3x2 plasma:fractal -seed 7 -alpha on -type truecolormatte BMP:t32_fields.bmp
$convert -size 4x2 plasma:fractal -seed 8 -colorspace gray -type grayscale BMP:g24_bmp4.bmp
$convert -size 5x3 plasma:fractal -seed 9 -colors 40 -type palette -compress RLE BMP3:rle8.bmp
