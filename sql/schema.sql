-- The question bank: questions, published client versions, learners' accounts, complaints.
-- Texts are utf8mb4 so that every character a learner can type is stored as typed.

CREATE TABLE IF NOT EXISTS e_all_questions (
  Id     BIGINT       NOT NULL AUTO_INCREMENT,
  Format VARCHAR(32)  NOT NULL,           -- "#", "(######)" or "[#####][#####][#####]"
  Path   VARCHAR(255) NOT NULL,           -- root/base index/[sub-branch/]topic/.../name
  Answer VARCHAR(64)  NOT NULL,           -- the correct answer in the question's format
  PRIMARY KEY (Id),
  -- Serves the draw: Format = ? AND Path LIKE 'prefix%'.
  KEY ix_format_path (Format, Path),
  -- Serves the operator's tool, which finds questions by their Path.
  KEY ix_path (Path)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE IF NOT EXISTS e_versions (
  version INT UNSIGNED NOT NULL,          -- major * 65536 + minor
  PRIMARY KEY (version)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS e_prelvinrs (
  Prelvinr_id BIGINT   NOT NULL AUTO_INCREMENT,
  GUID        CHAR(32) NOT NULL,          -- the installation identifier
  PRIMARY KEY (Prelvinr_id),
  UNIQUE KEY ux_guid (GUID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

CREATE TABLE IF NOT EXISTS e_messages (
  Id          BIGINT    NOT NULL AUTO_INCREMENT,
  QID         BIGINT    NOT NULL,         -- the question complained about
  Prelvinr_id BIGINT    NOT NULL,         -- the account, -1 when none is known
  MESSAGE     TEXT      NOT NULL,
  Created     TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (Id),
  KEY ix_qid (QID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
-- Each complaint's own key, made by the client that sends it: a send repeated on another server
-- after the first was lost (it may have stored the row) finds that row instead of adding a second.
ALTER TABLE e_messages ADD COLUMN IF NOT EXISTS ClientKey CHAR(32) NULL DEFAULT NULL;
ALTER TABLE e_messages ADD UNIQUE KEY IF NOT EXISTS ux_client_key (ClientKey);

-- What the operator's tool (tavelko-bank) recorded of each question's pictures when it uploaded
-- them: the SHA-256 of the question picture's bytes, a hash of its pixels, and its look (a 256-bit
-- difference hash), so that an import finds duplicates without fetching the bank's pictures.
CREATE TABLE IF NOT EXISTS e_question_pictures (
  QID            BIGINT   NOT NULL,      -- e_all_questions.Id
  Sha256         CHAR(64) NOT NULL,      -- of the question picture's bytes, hex
  PixelHash      CHAR(32) NOT NULL,      -- of its size and pixels (128 bits), hex
  Look           CHAR(64) NOT NULL,      -- its difference hash, hex
  SolutionSha256 CHAR(64) NOT NULL DEFAULT '', -- of the solution picture, hex; '' for none
  Size           BIGINT   NOT NULL DEFAULT -1, -- the question picture's bytes as stored; -1: not recorded
  SolutionSize   BIGINT   NOT NULL DEFAULT -1, -- the solution picture's; -1: none, or not recorded
  PRIMARY KEY (QID),
  KEY ix_sha256 (Sha256),
  KEY ix_pixel_hash (PixelHash)
) ENGINE=InnoDB DEFAULT CHARSET=ascii COLLATE=ascii_bin;

-- The keys the operator corrected with fix-key: an import of a source made before (which still
-- holds the old key) does not silently take the correction back.
CREATE TABLE IF NOT EXISTS e_fixed_keys (
  QID       BIGINT      NOT NULL,      -- e_all_questions.Id
  KeyAnswer VARCHAR(64) NOT NULL,      -- the corrected key
  Fixed     TIMESTAMP   NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (QID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- A question's words, for learners who cannot see its picture (a screen reader speaks them): the
-- operator's own, or proposed from the picture by text recognition (MachineMade = 1) until the
-- operator has checked them. A question without a row has no words yet.
CREATE TABLE IF NOT EXISTS e_question_texts (
  QID         BIGINT     NOT NULL,      -- e_all_questions.Id
  Words       TEXT       NOT NULL,
  MachineMade TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (QID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- Banks made before the sizes were recorded.
ALTER TABLE e_question_pictures ADD COLUMN IF NOT EXISTS Size BIGINT NOT NULL DEFAULT -1 AFTER SolutionSha256;
ALTER TABLE e_question_pictures ADD COLUMN IF NOT EXISTS SolutionSize BIGINT NOT NULL DEFAULT -1 AFTER Size;

-- The one writer of the bank (tavelko-bank's imports, repairs and publishes), across every server
-- of a cluster: a lease held by one run, renewed while it works. A server's own locks (GET_LOCK)
-- are not shared by the other nodes of a cluster, so the lease lives in a row they all hold.
CREATE TABLE IF NOT EXISTS e_bank_writer (
  Id         TINYINT      NOT NULL,               -- always 1
  Holder     CHAR(36)     NOT NULL DEFAULT '',    -- the run that holds it; '' when free
  Node       VARCHAR(255) NOT NULL DEFAULT '',    -- the server its connection is on (host:port)
  Until      DATETIME(3)  NOT NULL DEFAULT '1970-01-01 00:00:00', -- held until then unless renewed
  PRIMARY KEY (Id)
) ENGINE=InnoDB DEFAULT CHARSET=ascii COLLATE=ascii_bin;
INSERT IGNORE INTO e_bank_writer (Id) VALUES (1);

-- The changes of tavelko-bank that touch both the bank and the file cloud (an import, a
-- catalogue or client publish), each from its start until it is complete, so that one cut short
-- (the tool killed, a server gone) is completed or undone by the next run or by check --repair.
-- Uploading: the new files go up under temporary names; undone by removing them. Placing: the
-- rows are written, the questions they touch hidden from the draw (their Path starts with "~"),
-- the files are renamed into place; completed by renaming what is left and showing the rows.
CREATE TABLE IF NOT EXISTS e_bank_journal (
  Id        BIGINT        NOT NULL AUTO_INCREMENT,
  Kind      ENUM('import', 'catalogue', 'client') NOT NULL,
  State     ENUM('uploading', 'placing') NOT NULL,
  Started   TIMESTAMP     NOT NULL DEFAULT CURRENT_TIMESTAMP,
  Files     MEDIUMTEXT    NOT NULL,      -- a line per file: temporary name, final name, size, SHA-256 (tab between)
  Questions MEDIUMTEXT    NOT NULL,      -- the ids of the hidden questions, comma between
  Version   INT UNSIGNED  NOT NULL DEFAULT 0, -- a client publish: the version recorded once its files are in place
  PRIMARY KEY (Id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- How the operator answered a complaint: no row while it is open; fixed or rejected, with a note.
CREATE TABLE IF NOT EXISTS e_complaint_states (
  MessageId BIGINT                    NOT NULL, -- e_messages.Id
  State     ENUM('fixed', 'rejected') NOT NULL,
  Note      TEXT                      NOT NULL,
  Resolved  TIMESTAMP                 NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (MessageId)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- What changed in the question table, kept by the database itself, so that a client's local
-- index of the draw's candidates (id, path, format) is brought up to date with the changes
-- alone. Every insert, update or delete of a question, by any means, takes the next revision
-- and logs the question's id under it; revisions are consecutive, so a client that finds a gap
-- in the log after its own revision (the log was cut short) syncs in full. A bank without these
-- tables is drawn from as before.
--
-- Every revision has a random token as well: a client holds the token of its own revision and
-- checks it against the bank's, so that a bank restored from a backup (or another server whose
-- log is another history) that reuses revision numbers is never taken for the one it followed.
CREATE TABLE IF NOT EXISTS e_bank_state (
  Id       TINYINT  NOT NULL,              -- always 1
  Revision BIGINT   NOT NULL,              -- the revision of the latest change
  Token    CHAR(36) NOT NULL DEFAULT '',   -- that revision's token
  PRIMARY KEY (Id)
) ENGINE=InnoDB;
ALTER TABLE e_bank_state ADD COLUMN IF NOT EXISTS Token CHAR(36) NOT NULL DEFAULT '';
INSERT IGNORE INTO e_bank_state (Id, Revision) VALUES (1, 0);

CREATE TABLE IF NOT EXISTS e_question_changes (
  Revision BIGINT   NOT NULL,              -- consecutive from 1
  QID      BIGINT   NOT NULL,              -- the question inserted, changed or deleted
  Token    CHAR(36) NOT NULL DEFAULT '',   -- the revision's token
  PRIMARY KEY (Revision)
) ENGINE=InnoDB;
ALTER TABLE e_question_changes ADD COLUMN IF NOT EXISTS Token CHAR(36) NOT NULL DEFAULT '';

-- The published snapshots of the learners' index (tavelko-bank index publish): a client making
-- its index anew takes the newest from the file cloud, checks it against this record, and reads
-- only the changes after its revision.
CREATE TABLE IF NOT EXISTS e_index_snapshots (
  Revision  BIGINT       NOT NULL,      -- the bank's revision it holds
  Token     CHAR(36)     NOT NULL,      -- that revision's token
  Name      VARCHAR(128) NOT NULL,      -- the file under the cloud's index folder
  Size      BIGINT       NOT NULL,      -- its bytes, compressed
  Inflated  BIGINT       NOT NULL,      -- its bytes once inflated
  Sha256    CHAR(64)     NOT NULL,      -- of the compressed file, hex
  Published TIMESTAMP    NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (Revision, Token)
) ENGINE=InnoDB DEFAULT CHARSET=ascii COLLATE=ascii_bin;

DROP TRIGGER IF EXISTS tr_question_inserted;
DROP TRIGGER IF EXISTS tr_question_updated;
DROP TRIGGER IF EXISTS tr_question_deleted;
DROP PROCEDURE IF EXISTS e_log_question_change;
DELIMITER //
-- The next revision, and the question's id logged under it.
CREATE PROCEDURE e_log_question_change(IN question BIGINT)
BEGIN
  UPDATE e_bank_state SET Revision = Revision + 1, Token = UUID() WHERE Id = 1;
  INSERT INTO e_question_changes (Revision, QID, Token) SELECT Revision, question, Token FROM e_bank_state WHERE Id = 1;
END//
CREATE TRIGGER tr_question_inserted AFTER INSERT ON e_all_questions FOR EACH ROW
  CALL e_log_question_change(NEW.Id)//
-- A question that moved to another id leaves its old one too.
CREATE TRIGGER tr_question_updated AFTER UPDATE ON e_all_questions FOR EACH ROW
BEGIN
  CALL e_log_question_change(NEW.Id);
  IF OLD.Id <> NEW.Id THEN
    CALL e_log_question_change(OLD.Id);
  END IF;
END//
CREATE TRIGGER tr_question_deleted AFTER DELETE ON e_all_questions FOR EACH ROW
  CALL e_log_question_change(OLD.Id)//
DELIMITER ;

-- The answers learners chose to share (off until a learner turns it on): one row per question of
-- a finished exam, sent by its client in one statement. Nothing names the learner but the
-- installation's number. Each exam's rows carry the key its client made for it, so that a send
-- repeated after a lost reply stores nothing twice. The operator's tool folds them into
-- e_item_stats and marks them folded.
CREATE TABLE IF NOT EXISTS e_answers (
  Id          BIGINT            NOT NULL AUTO_INCREMENT,
  AttemptKey  CHAR(32)          NOT NULL,   -- the finished exam's own key
  Position    SMALLINT UNSIGNED NOT NULL,   -- the question's number in that exam, from 1
  QID         BIGINT            NOT NULL,   -- e_all_questions.Id
  Answer      VARCHAR(64)       NOT NULL,   -- as given, in its format; the format itself when blank
  Blank       TINYINT           NOT NULL,
  Correct     TINYINT           NOT NULL,   -- against the key the client held
  Kind        TINYINT           NOT NULL,   -- 0 full exam, 1 weak-topic practice, 2 mistakes retake
  Prelvinr_id BIGINT            NOT NULL,   -- the installation's number, -1 when none is known
  Received    TIMESTAMP         NOT NULL DEFAULT CURRENT_TIMESTAMP,
  Folded      TINYINT           NOT NULL DEFAULT 0,
  PRIMARY KEY (Id),
  UNIQUE KEY ux_attempt_position (AttemptKey, Position),
  -- The fold reads the rows not folded yet in this order, from this index alone.
  KEY ix_unfolded (Folded, AttemptKey, Position)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- Each question's statistics, summed from the answers folded so far (tavelko-bank stats), under
-- the key they were gathered for: a changed key starts them afresh, from Since on.
CREATE TABLE IF NOT EXISTS e_item_stats (
  QID       BIGINT      NOT NULL,
  KeyAnswer VARCHAR(64) NOT NULL,      -- the key when they started
  Since     TIMESTAMP   NOT NULL DEFAULT CURRENT_TIMESTAMP, -- answers received before are not counted
  Answers   INT         NOT NULL DEFAULT 0,
  RightOnes INT         NOT NULL DEFAULT 0,
  Tally     BLOB        NOT NULL,      -- the rest of the sums, in the tool's own compact form
  PRIMARY KEY (QID),
  KEY ix_answers (Answers)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
