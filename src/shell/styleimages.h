#pragma once

// Reads the pictures the style draws the window's frames with into Qt's
// pixmap cache, without asking any image-format plugin, so that painting the
// window loads none. Call it once the application exists and before anything
// else reads an image.
void CacheStyleImages();
