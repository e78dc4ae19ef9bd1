/*
 * Fills the app's ten screen images with cells of a space and attribute 0x17, each cell being a
 * character byte followed by an attribute byte.
 */
#include "support/headless_app.hh"

namespace testing_support {

void HeadlessApp::BlankImages() {
  app.screenImages.assign(10, quorel::ScreenImage(quorel::kScreenImageSize, 0));
  for (auto& img : app.screenImages)
    for (size_t i = 0; i < img.size(); i += 2) img[i] = ' ', img[i + 1] = 0x17;
}

}  // namespace testing_support
