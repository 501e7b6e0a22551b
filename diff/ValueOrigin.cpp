#include "diff/ValueOrigin.h"

#include "diff/ValueSpool.h"
#include "reader/BodyReader.h"
#include "values/PayloadDecoder.h"

#include <cstring>

bool CValueOrigin::Expand(const ValueSpan& span, ValueSpan& out)
{
    if (Failed())
        return false;
    if (m_expandedAt == span.at) {
        out = ValueSpan{&m_scratch, 0, m_scratch.Size()};
        return true;
    }
    ValueSummary summary;
    if (!ReadSummary(*span.spool, span.at, span.length, summary) || !summary.layout) {
        m_reason = "cannot read the temporary file back";
        return false;
    }
    std::string reason;
    if (!m_opened && !m_scratch.Open(reason)) {
        m_reason = reason;
        return false;
    }
    m_opened = true;
    m_expandedAt = NONE;
    m_scratch.Clear();
    m_file.Seek(summary.start - m_file.Tell());
    CValueSpooler values(m_scratch, true);
    values.Start();
    {
        CBodyReader body(m_file, summary.start, summary.end);
        CPayloadDecoder::Decode(*summary.layout, body, values);
    }
    values.Finish();
    if (!m_scratch.Finish(reason)) {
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
    m_expandedAt = span.at;
    out = ValueSpan{&m_scratch, 0, m_scratch.Size()};
    return true;
}

bool FullValues(const ValueSpan& span, ValueSpan& out)
{
    out = span;
    uint8_t token;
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
