// Draws the program's icon: a sheet of paper with a folded top-right corner and a grey
// outline, a green band with the white letters "CSV", and below it a grey three-by-three
// grid. The pictures are committed (config/icons/png/icon.png at 256, ui/public/favicon.png at
// 128, and the scalable config/icons/icon.svg that the desktop install adds, whose letters are
// outlines and need no font); run this again after changing the drawing:
//   cmake --build <build> --target draw_icon && <build>/draw_icon config/icons/png/icon.png 256
//   <build>/draw_icon ui/public/favicon.png 128
//   <build>/draw_icon config/icons/icon.svg 256
#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void set_rgb(cairo_t* cr, unsigned rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                       (rgb & 0xff) / 255.0);
}

void draw(cairo_t* cr) {
  constexpr unsigned kOutline = 0x6b6b6b;
  constexpr unsigned kFold = 0xdcdcdc;
  constexpr unsigned kGreen = 0x1e8e3e;
  constexpr unsigned kGrid = 0x8a8a8a;
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

  // The sheet, its top-right corner cut off for the fold.
  cairo_move_to(cr, 52, 16);
  cairo_line_to(cr, 166, 16);
  cairo_line_to(cr, 212, 62);
  cairo_line_to(cr, 212, 240);
  cairo_line_to(cr, 52, 240);
  cairo_close_path(cr);
  set_rgb(cr, 0xffffff);
  cairo_fill_preserve(cr);
  set_rgb(cr, kOutline);
  cairo_set_line_width(cr, 7);
  cairo_stroke(cr);

  // The folded corner.
  cairo_move_to(cr, 166, 16);
  cairo_line_to(cr, 166, 62);
  cairo_line_to(cr, 212, 62);
  cairo_close_path(cr);
  set_rgb(cr, kFold);
  cairo_fill_preserve(cr);
  set_rgb(cr, kOutline);
  cairo_set_line_width(cr, 6);
  cairo_stroke(cr);

  // The green band with "CSV", wider than the sheet so that it reads at small sizes.
  cairo_rectangle(cr, 30, 80, 196, 64);
  set_rgb(cr, kGreen);
  cairo_fill(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 50);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, "CSV", &ext);
  cairo_move_to(cr, 128 - ext.width / 2 - ext.x_bearing, 112 - ext.height / 2 - ext.y_bearing);
  set_rgb(cr, 0xffffff);
  cairo_show_text(cr, "CSV");

  // The grid of three by three cells.
  const double left = 74, top = 160, width = 120, height = 62;
  set_rgb(cr, kGrid);
  cairo_set_line_width(cr, 5);
  cairo_rectangle(cr, left, top, width, height);
  for (int i = 1; i < 3; ++i) {
    cairo_move_to(cr, left + width * i / 3, top);
    cairo_line_to(cr, left + width * i / 3, top + height);
    cairo_move_to(cr, left, top + height * i / 3);
    cairo_line_to(cr, left + width, top + height * i / 3);
  }
  cairo_stroke(cr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: draw_icon <out.png|out.svg> <size>\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "draw_icon: size must be between 16 and 1024\n");
    return 2;
  }
  const char* out = argv[1];
  const std::size_t length = std::strlen(out);
  const bool svg = length > 4 && std::strcmp(out + length - 4, ".svg") == 0;
  // The SVG surface writes its file as it finishes; the image surface is written out below.
  cairo_surface_t* surface = svg ? cairo_svg_surface_create(out, size, size)
                                 : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  if (svg) cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, size / 256.0, size / 256.0);
  draw(cr);
  cairo_destroy(cr);
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  if (svg) {
    cairo_surface_finish(surface);
    status = cairo_surface_status(surface);
  } else {
    status = cairo_surface_write_to_png(surface, out);
  }
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "draw_icon: cannot write %s: %s\n", out, cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
