// A small picture shown at any size without blur: enlarged only by whole multiples, each
// pixel a square block, and centred in the size asked for.
#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>

#include <functional>

namespace vcl::qt {

// The picture at `size`: scaled by the largest whole factor that fits (at least 1), centred
// on a transparent square.
QImage CrispImage(const QImage& picture, QSize size);

// An icon that draws `picture` that way at whatever size it is painted; `painted`, where
// given, hears each size in device pixels.
QIcon CrispIcon(const QImage& picture, std::function<void(QSize)> painted = {});

}  // namespace vcl::qt
