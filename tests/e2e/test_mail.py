"""A mail with a MIME body sent over SMTP, as the loopback mail server stores it."""

import email
import email.policy
import unittest
import uuid

from harness import LariatTestCase, servers, stored_mail

PROGRAM = r"""
parse arg marker
h = CurlInit()
call CurlSetopt h, 'URL', value('LARIAT_SMTP',,'ENVIRONMENT')
call CurlSetopt h, 'MAILFROM', '<sender@example.test>'
rcpt.0 = 2; rcpt.1 = '<one@example.test>'; rcpt.2 = '<two@example.test>'
call CurlSetopt h, 'MAILRCPT', 'rcpt.'
head.0 = 2; head.1 = 'Subject:' marker; head.2 = 'To: one@example.test'
call CurlSetopt h, 'HTTPHEADER', 'head.'
m = CurlMimeInit(h)
text = CurlMimeAddpart(m)
call CurlMimeData text, 'Plain body line'
call CurlMimeType text, 'text/plain'
blob = CurlMimeAddpart(m)
call CurlMimeData blob, 'binary' || '00'x || 'data'
call CurlMimeType blob, 'application/octet-stream'
call CurlMimeFilename blob, 'blob.bin'
call CurlMimeEncoder blob, 'base64'
call CurlSetopt h, 'MIMEPOST', m
call CurlSetopt h, 'UPLOAD', 1
call CurlPerform h
say curlerror.intcode curlerror.curlcode
call CurlCleanup h
call CurlMimeFree m
"""


class MimeMail(LariatTestCase):
    def test_mail_with_a_mime_body(self):
        info = servers()
        marker = "mime-mail-" + uuid.uuid4().hex
        code, out, err = self.run_program(PROGRAM, marker)
        self.assertEqual((code, out), (0, "0 0\n"), err)
        mails = stored_mail(info, marker)
        self.assertEqual(len(mails), 1)
        sender, recipients, data = mails[0]
        self.assertEqual((sender, recipients), ("sender@example.test", ["one@example.test", "two@example.test"]))
        message = email.message_from_bytes(data, policy=email.policy.default)
        self.assertEqual((message["Subject"], message.get_content_type()), (marker, "multipart/mixed"))
        parts = [(p.get_content_type(), p.get_filename(), p["Content-Transfer-Encoding"], p.get_payload(decode=True))
                 for p in message.iter_parts()]
        self.assertEqual(parts, [
            ("text/plain", None, "8bit", b"Plain body line"),
            ("application/octet-stream", "blob.bin", "base64", b"binary\0data"),
        ])


if __name__ == "__main__":
    unittest.main()
