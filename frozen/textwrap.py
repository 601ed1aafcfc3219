# Wrapping and filling of plain text, and indenting and dedenting of blocks of lines.

__all__ = ['TextWrapper', 'wrap', 'fill', 'dedent', 'indent', 'shorten']

_whitespace = '\t\n\x0b\x0c\r '
_word_punct = '!"\'&.,?'


def _is_letter(ch):
    # str.isalpha knows ASCII; beyond it, the Latin-1 letters on and most scripts count,
    # the general and CJK punctuation blocks do not.
    if ch < '\x80':
        return ch.isalpha()
    return ch >= '\xc0' and ch not in '\xd7\xf7' and not ('\u2000' <= ch <= '\u206f') and not (
        '\u3000' <= ch <= '\u303f')


def _is_word(ch):
    return _is_letter(ch) or ch.isdigit() or ch == '_'


class TextWrapper:
    """Breaks text into lines of at most `width` characters, breaking between words, after
    hyphens and, for a word longer than a line, inside the word."""

    def __init__(self, width=70, initial_indent='', subsequent_indent='', expand_tabs=True,
                 replace_whitespace=True, fix_sentence_endings=False, break_long_words=True,
                 drop_whitespace=True, break_on_hyphens=True, tabsize=8, *, max_lines=None,
                 placeholder=' [...]'):
        self.width = width
        self.initial_indent = initial_indent
        self.subsequent_indent = subsequent_indent
        self.expand_tabs = expand_tabs
        self.replace_whitespace = replace_whitespace
        self.fix_sentence_endings = fix_sentence_endings
        self.break_long_words = break_long_words
        self.drop_whitespace = drop_whitespace
        self.break_on_hyphens = break_on_hyphens
        self.tabsize = tabsize
        self.max_lines = max_lines
        self.placeholder = placeholder

    def _munge_whitespace(self, text):
        if self.expand_tabs:
            text = text.expandtabs(self.tabsize)
        if self.replace_whitespace:
            for ch in _whitespace[:-1]:
                if ch in text:
                    text = text.replace(ch, ' ')
        return text

    def _split(self, text):
        """The chunks the lines are made of: runs of whitespace and words, the words cut
        after their hyphens and around dashes when break_on_hyphens is set."""
        chunks = []
        i, n = 0, len(text)
        hyphens = self.break_on_hyphens
        while i < n:
            j = i + 1
            if text[i] in _whitespace:
                while j < n and text[j] in _whitespace:
                    j += 1
            elif hyphens and self._dash_at(text, i):
                while text[j] == '-':
                    j += 1
            else:
                while j < n and text[j] not in _whitespace:
                    if hyphens and (self._hyphen_break(text, j) or self._before_dash(text, j)):
                        break
                    j += 1
            chunks.append(text[i:j])
            i = j
        return chunks

    @staticmethod
    def _dash_at(text, i):
        # A dash of two or more hyphens between a word and the next is a chunk of its own.
        if i == 0 or text[i - 1] not in _word_punct and not _is_word(text[i - 1]):
            return False
        j = i
        while j < len(text) and text[j] == '-':
            j += 1
        return j - i >= 2 and j < len(text) and _is_word(text[j])

    @staticmethod
    def _before_dash(text, j):
        return text[j] == '-' and TextWrapper._dash_at(text, j)

    @staticmethod
    def _hyphen_break(text, j):
        # A word may end after a hyphen that follows two letters (or letter, hyphen, letter)
        # and comes before two letters (which may have a hyphen between them).
        if j < 2 or text[j - 1] != '-':
            return False
        before = text[j - 3:j - 1] if j >= 3 else ''
        if not (len(before) == 2 and _is_letter(before[0]) and _is_letter(before[1])):
            if not (j >= 4 and _is_letter(text[j - 4]) and text[j - 3] == '-'
                    and _is_letter(text[j - 2])):
                return False
        after = text[j:j + 3]
        if len(after) >= 2 and _is_letter(after[0]):
            if _is_letter(after[1]):
                return True
            return len(after) == 3 and after[1] == '-' and _is_letter(after[2])
        return False

    def _fix_sentence_endings(self, chunks):
        i = 0
        while i < len(chunks) - 1:
            if chunks[i + 1] == ' ' and self._ends_sentence(chunks[i]):
                chunks[i + 1] = '  '
                i += 2
            else:
                i += 1

    @staticmethod
    def _ends_sentence(chunk):
        if chunk and chunk[-1] in '"\'':
            chunk = chunk[:-1]
        return len(chunk) >= 2 and chunk[-1] in '.!?' and 'a' <= chunk[-2] <= 'z'

    def _handle_long_word(self, reversed_chunks, cur_line, cur_len, width):
        space_left = 1 if width < 1 else width - cur_len
        if self.break_long_words:
            end = space_left
            chunk = reversed_chunks[-1]
            if self.break_on_hyphens and len(chunk) > space_left:
                hyphen = chunk.rfind('-', 0, space_left)
                if hyphen > 0 and any(c != '-' for c in chunk[:hyphen]):
                    end = hyphen + 1
            cur_line.append(chunk[:end])
            reversed_chunks[-1] = chunk[end:]
        elif not cur_line:
            cur_line.append(reversed_chunks.pop())

    def _wrap_chunks(self, chunks):
        lines = []
        if self.width <= 0:
            raise ValueError('invalid width %r (must be > 0)' % self.width)
        if self.max_lines is not None:
            indent = self.subsequent_indent if self.max_lines > 1 else self.initial_indent
            if len(indent) + len(self.placeholder.lstrip()) > self.width:
                raise ValueError('placeholder too large for max width')
        chunks.reverse()
        while chunks:
            cur_line = []
            cur_len = 0
            indent = self.subsequent_indent if lines else self.initial_indent
            width = self.width - len(indent)
            if self.drop_whitespace and chunks[-1].strip() == '' and lines:
                del chunks[-1]
            while chunks:
                length = len(chunks[-1])
                if cur_len + length <= width:
                    cur_line.append(chunks.pop())
                    cur_len += length
                else:
                    break
            if chunks and len(chunks[-1]) > width:
                self._handle_long_word(chunks, cur_line, cur_len, width)
                cur_len = sum(len(c) for c in cur_line)
            if self.drop_whitespace and cur_line and cur_line[-1].strip() == '':
                cur_len -= len(cur_line[-1])
                del cur_line[-1]
            if not cur_line:
                continue
            if (self.max_lines is None or len(lines) + 1 < self.max_lines or (
                    not chunks or self.drop_whitespace and len(chunks) == 1
                    and not chunks[0].strip()) and cur_len <= width):
                lines.append(indent + ''.join(cur_line))
                continue
            while cur_line:
                if cur_line[-1].strip() and cur_len + len(self.placeholder) <= width:
                    cur_line.append(self.placeholder)
                    lines.append(indent + ''.join(cur_line))
                    break
                cur_len -= len(cur_line[-1])
                del cur_line[-1]
            else:
                if lines:
                    prev_line = lines[-1].rstrip()
                    if len(prev_line) + len(self.placeholder) <= self.width:
                        lines[-1] = prev_line + self.placeholder
                        break
                lines.append(indent + self.placeholder.lstrip())
            break
        return lines

    def _split_chunks(self, text):
        return self._split(self._munge_whitespace(text))

    def wrap(self, text):
        chunks = self._split_chunks(text)
        if self.fix_sentence_endings:
            self._fix_sentence_endings(chunks)
        return self._wrap_chunks(chunks)

    def fill(self, text):
        return '\n'.join(self.wrap(text))


def wrap(text, width=70, **kwargs):
    return TextWrapper(width=width, **kwargs).wrap(text)


def fill(text, width=70, **kwargs):
    return TextWrapper(width=width, **kwargs).fill(text)


def shorten(text, width, **kwargs):
    """Collapses the whitespace of text and cuts it to fit width, ending with a placeholder."""
    w = TextWrapper(width=width, max_lines=1, **kwargs)
    return w.fill(' '.join(text.strip().split()))


def _margin(line):
    i = 0
    while i < len(line) and line[i] in ' \t':
        i += 1
    return line[:i]


def dedent(text):
    """Removes the whitespace that every non-blank line starts with."""
    lines = text.split('\n')
    margin = None
    for line in lines:
        if not line.strip(' \t'):
            continue
        indent = _margin(line)
        if margin is None:
            margin = indent
        elif indent.startswith(margin):
            pass
        elif margin.startswith(indent):
            margin = indent
        else:
            common = 0
            while margin[common] == indent[common]:
                common += 1
            margin = margin[:common]
    out = []
    for line in lines:
        if not line.strip(' \t'):
            out.append('')
        else:
            out.append(line[len(margin):] if margin else line)
    return '\n'.join(out)


def indent(text, prefix, predicate=None):
    """Adds prefix to the lines of text that predicate accepts (by default the non-blank
    ones)."""
    out = []
    for line in text.splitlines(True):
        if (predicate(line) if predicate is not None else line.strip()):
            out.append(prefix + line)
        else:
            out.append(line)
    return ''.join(out)
