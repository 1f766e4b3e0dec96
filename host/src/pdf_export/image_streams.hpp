// The streams of image XObjects: pixels compressed with Flate after the PNG row
// predictors, JPEG files passed through as DCTDecode, and the drawing matrix.
#pragma once

#include "pdf_export/pdf_document.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pennaro::pdf {

// Rows led by the PNG filter type (0 to 4) that makes each smallest, compressed as they are made.
ImageStream rgb_image_stream(const RgbImage& image);
ImageStream jpeg_image_stream(const JpegImage& image);

// The entries of a grey soft mask's dictionary after its size.
std::string soft_mask_dictionary(std::uint32_t width);

// Two independent 64-bit hashes of the samples, telling pictures apart.
void image_fingerprint(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
                       std::uint64_t (&fingerprint)[2]);

// The six numbers of the "cm" operator that map the image's unit square onto the rectangle,
// turned and mirrored so that the picture stands upright by its EXIF orientation.
std::string image_matrix(float x, float y, float width, float height, ImageOrientation orientation);

}  // namespace pennaro::pdf
