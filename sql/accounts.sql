-- The accounts of the question bank, as roles: each program's account gets the one role of its
-- job and nothing more. Run in the bank's database after schema.sql (table names are that
-- database's); then create the login accounts and give each its role, as DEFAULT ROLE, e.g.
--   CREATE USER 'tavelko'@'%' IDENTIFIED BY '...';
--   GRANT tavelko_learner TO 'tavelko'@'%';
--   SET DEFAULT ROLE tavelko_learner FOR 'tavelko'@'%';
-- Every client carries the learner's password: that account can read the questions and versions,
-- find its own installation's number and send complaints, and change nothing else.

CREATE ROLE IF NOT EXISTS tavelko_learner;
CREATE ROLE IF NOT EXISTS tavelko_publisher;
CREATE ROLE IF NOT EXISTS tavelko_operator;

-- The learner: the draw and the answers of drawn questions, the newest version, IdentifyUser
-- (the number of an installation by its GUID), complaints (written, never read back).
GRANT SELECT (Id, Format, Path, Answer) ON e_all_questions TO tavelko_learner;
GRANT SELECT (version) ON e_versions TO tavelko_learner;
GRANT SELECT (Prelvinr_id, GUID) ON e_prelvinrs TO tavelko_learner;
GRANT INSERT (QID, Prelvinr_id, MESSAGE, ClientKey) ON e_messages TO tavelko_learner;
-- The local index of the draw's candidates: the bank's revision and what changed since.
GRANT SELECT ON e_bank_state TO tavelko_learner;
GRANT SELECT ON e_question_changes TO tavelko_learner;
GRANT SELECT ON e_index_snapshots TO tavelko_learner;
-- What a picture fetched before must be to be used again: its recorded size and digest.
GRANT SELECT (QID, Sha256, Size) ON e_question_pictures TO tavelko_learner;
-- The words of the drawn questions, for a screen reader.
GRANT SELECT (QID, Words, MachineMade) ON e_question_texts TO tavelko_learner;
-- The answers of a finished exam, when the learner agreed to share them: written, never read back.
GRANT INSERT (AttemptKey, Position, QID, Answer, Blank, Correct, Kind, Prelvinr_id) ON e_answers TO tavelko_learner;

-- The publisher of client updates: the version table only, and the journal of its publishes.
GRANT SELECT, INSERT, DELETE ON e_versions TO tavelko_publisher;
GRANT SELECT, INSERT, UPDATE, DELETE ON e_bank_journal TO tavelko_publisher;
GRANT SELECT, UPDATE ON e_bank_writer TO tavelko_publisher;

-- The operator of the bank (tavelko-bank): the questions and the record of their pictures, and
-- the complaints learners sent about them, answered in a table of the operator's own.
GRANT SELECT, INSERT, UPDATE, DELETE ON e_all_questions TO tavelko_operator;
GRANT SELECT, INSERT, UPDATE, DELETE ON e_question_pictures TO tavelko_operator;
GRANT SELECT, INSERT, UPDATE, DELETE ON e_question_texts TO tavelko_operator;
GRANT SELECT ON e_messages TO tavelko_operator;
GRANT SELECT ON e_prelvinrs TO tavelko_operator;
GRANT SELECT, INSERT, UPDATE ON e_complaint_states TO tavelko_operator;
-- Cutting the change log short (clients then sync in full).
GRANT SELECT, DELETE ON e_question_changes TO tavelko_operator;
-- The journal of its changes that touch the bank and the file cloud together.
GRANT SELECT, INSERT, UPDATE, DELETE ON e_bank_journal TO tavelko_operator;
-- The lease of the bank's one writer, shared by every server of a cluster.
GRANT SELECT, UPDATE ON e_bank_writer TO tavelko_operator;
-- After a backup was restored: a new history, which every client's index follows anew.
GRANT SELECT, UPDATE ON e_bank_state TO tavelko_operator;
-- Publishing the learners' index as a snapshot on the file cloud.
GRANT SELECT, INSERT, DELETE ON e_index_snapshots TO tavelko_operator;
-- Item statistics: folding the learners' answers into each question's sums, and fixing a key.
GRANT SELECT, UPDATE (Folded) ON e_answers TO tavelko_operator;
GRANT SELECT, INSERT, UPDATE, DELETE ON e_item_stats TO tavelko_operator;
GRANT SELECT, INSERT, UPDATE, DELETE ON e_fixed_keys TO tavelko_operator;
