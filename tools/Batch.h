#pragma once

#include "Console.h"
#include "RenderOptions.h"

namespace vantrel::render
{

/** Renders every input, `options.jobs` files at a time, each with its own
    processor, streaming a block at a time: into `options.outDir` under its
    own name, or, for one INPUT OUTPUT (or --demo OUTPUT), as a batch of one
    whose output is named. Every output is checked before any work. One
    file's failure does not stop the others; they are listed at the end.
    Returns the exit status: 0 when every file rendered, 1 otherwise. */
int runBatch (const RenderOptions& options, Console& console);

} // namespace vantrel::render
