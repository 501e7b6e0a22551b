/*
 * Turns a payload's summary back into its value tokens by decoding the body again from the
 * origin's stream. FullValues passes an ordinary span through unchanged and hands a summary to the
 * spool's origin, whose Expand fills two scratch spools in turn and accepts the result only when
 * the digest matches. A failure leaves its reason behind, and later calls to Expand then fail at
 * once.
 */
#include "diff/ValueOrigin.h"

#include "diff/ValueSpool.h"
#include "reader/BodyReader.h"
#include "values/PayloadDecoder.h"

#include <cstring>

bool CValueOrigin::Expand(const ValueSpan& span, ValueSpan& out)
{
    if (Failed())
        return false;
    for (const Scratch& scratch : m_scratch)
        if (scratch.expandedAt == span.at) {
            out = ValueSpan{&scratch.spool, 0, scratch.spool.Size()};
            return true;
        }
    ValueSummary summary;
    if (!ReadSummary(*span.spool, span.at, span.length, summary) || !summary.layout) {
        m_reason = "cannot read the temporary file back";
        return false;
    }
    m_last = 1 - m_last;
    Scratch& scratch = m_scratch[m_last];
    std::string reason;
    if (!scratch.opened && !scratch.spool.Open(reason)) {
        m_reason = reason;
        return false;
    }
    scratch.opened = true;
    // Forgotten before the refill, so that a failure further down cannot leave the search above
    // matching a half-filled spool.
    scratch.expandedAt = NONE;
    scratch.spool.Clear();
    // The seek is relative: from position 500, a body that starts at 200 needs -300.
    m_file.Seek(summary.start - m_file.Tell());
    CValueSpooler values(scratch.spool, true);
    values.Start();
    {
        CBodyReader body(m_file, summary.start, summary.end);
        CPayloadDecoder::Decode(*summary.layout, body, values);
    }
    values.Finish();
    if (!scratch.spool.Finish(reason)) {
        m_reason = reason;
        return false;
    }
    if (m_file.GetError()) {
        m_reason = std::string("read error: ") + std::strerror(m_file.GetError());
        return false;
    }
    if (values.Digest() != summary.digest) {
        m_reason = "the file changed while it was compared";
        return false;
    }
    scratch.expandedAt = span.at;
    out = ValueSpan{&scratch.spool, 0, scratch.spool.Size()};
    return true;
}

bool FullValues(const ValueSpan& span, ValueSpan& out)
{
    out = span;
    uint8_t token;
    // The length is tested first, so an ordinary span of another size costs no read.
    if (!span.spool || span.length != SUMMARY_SIZE || !span.spool->Read(span.at, &token, 1) || token != TOKEN_SUMMARY)
        return true;
    CValueOrigin* origin = span.spool->Origin();
    if (!origin) {
        out.length = 0;
        return false;
    }
    if (!origin->Expand(span, out)) {
        out = ValueSpan{span.spool, span.at, 0};
        return false;
    }
    return true;
}
