# Draws the site's icons into pkgdown/favicon (the hexagon of
# man/figures/logo.svg, without its text, which no icon this small could
# show). pkgdown would otherwise ask a web service to make them from the
# logo. Run from the package's root when the logo changes.
dir.create("pkgdown/favicon", showWarnings = FALSE, recursive = TRUE)
sizes <- c("favicon-16x16.png" = 16, "favicon-32x32.png" = 32, "apple-touch-icon.png" = 180,
           "apple-touch-icon-120x120.png" = 120, "apple-touch-icon-76x76.png" = 76,
           "apple-touch-icon-60x60.png" = 60)
angles <- pi / 2 + (0:5) * pi / 3
for (file in names(sizes)) {
  px <- sizes[[file]]
  png(file.path("pkgdown/favicon", file), width = px, height = px, bg = "transparent")
  par(mar = c(0, 0, 0, 0))
  plot.new()
  plot.window(c(-1, 1), c(-1, 1), asp = 1)
  polygon(0.98 * cos(angles), 0.98 * sin(angles), col = "#1f3b57", border = "#7fb3d5",
          lwd = max(1, px / 40))
  if (px >= 60) text(0, 0, "e", col = "#ffffff", cex = px / 40, font = 2)
  dev.off()
}
