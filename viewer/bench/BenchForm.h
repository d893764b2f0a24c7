// The main form the viewer's benchmarks drive: created once, shown, with
// the camera application's benchmark colour matrix (it touches every
// colour) in its correction object. A benchmark shows no box: one would
// wait for a click no one gives (a missing sample file, say), and the
// benchmark then skips with its own error instead.
#ifndef VIEWER_BENCH_BENCHFORM_H
#define VIEWER_BENCH_BENCHFORM_H

#include <cstdio>

#include "common/Messages.h"
#include "viewer/MainForm.h"

inline TAppForm* BenchForm() {
  static TAppForm* form = [] {
    static const double matrix[12] = {0.9, 0.05, 0.05, 0.1, 0.8, 0.1, 0.05, 0.05, 0.9, 4, 2, -3};
    SetMessageSink([](MessageKind, const QString& caption, const QString& text) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
    });
    auto* f = new TAppForm;
    AppForm = f;
    f->FormCreate({QStringLiteral("QDVView")});
    f->resize(1024, 700);
    f->show();
    SetColorCorrectionMatrix(f->Session.ColorCorrectionObject(), matrix);
    SetColorCorrectionMode(f->Session.ColorCorrectionObject(), CorrectionMatrix);
    return f;
  }();
  return form;
}

#endif
