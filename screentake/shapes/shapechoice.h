#pragma once

// Which shape a run cuts with, from its command line. Stateless; any thread; an unknown or missing
// shape name gives the plain rectangle.
#include <QString>

#include <memory>

class CaptureShape;

class ShapeChoice {
public:
    // Looks for "/Shape=" (exact case) anywhere in the command line; the name runs to the next space.
    // Names are compared without regard to case.
    static std::unique_ptr<CaptureShape> fromCommandLine(const QString& commandLine);
    // The shape name given in the command line, or empty.
    static QString nameIn(const QString& commandLine);
    static std::unique_ptr<CaptureShape> fromName(const QString& name);
};
